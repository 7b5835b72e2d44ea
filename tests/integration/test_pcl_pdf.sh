#!/bin/bash
# `pacemark-cli pcl --pdf` proofs a PCL job without a printer: for a 6pt and a
# 10pt layout (and the landscape one) of a sample day, every word of every
# line of the PCL stream is in the PDF in reading order, at the place a PCL
# printer gives it (cursor position plus the pitch per character), read back
# with pdftotext. The PCL file written beside it is the one `pcl` writes alone.
#
# Environment: PACEMARK_BUILD (the build folder), PACEMARK_SOURCE (the source).
set -u

BUILD=${PACEMARK_BUILD:?set PACEMARK_BUILD to the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
CLI=$BUILD/pacemark-cli
for tool in "$CLI" "$BUILD/make-sample-day"; do
  [ -x "$tool" ] || { echo "FAIL: $tool is not built" >&2; exit 1; }
done
for tool in pdftotext pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -m 0700 "$T/xdg" && export XDG_RUNTIME_DIR=$T/xdg
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The sample day's report text is a print file as PRINT assembles it.
"$BUILD/make-sample-day" --text "$T/day.prn" >/dev/null || { echo "FAIL: make-sample-day" >&2; exit 1; }

for run in "H 6pt portrait" "J 10pt portrait" "G 6pt landscape" "H 6pt portrait legal"; do
  set -- $run
  layout=$1
  legal=()
  [ "${4:-}" = legal ] && legal=(--legal)
  name="layout $layout ($2 $3${4:+ $4})"
  out=$T/$layout${4:-}
  if ! "$CLI" pcl "$T/day.prn" "$out.pcl" --pdf "$out.pdf" --layout "$layout" "${legal[@]}" 2>"$T/err"; then
    fail "$name: pcl --pdf failed: $(cat "$T/err")"
    continue
  fi
  "$CLI" pcl "$T/day.prn" "$out.alone.pcl" --layout "$layout" "${legal[@]}"
  cmp -s "$out.pcl" "$out.alone.pcl" || fail "$name: --pdf changed the PCL stream"
  pdftotext -bbox "$out.pdf" "$out.html"
  if report=$(python3 "$SOURCE/tests/integration/pcl_pdf_check.py" "$out.pcl" "$out.html" 2>&1); then
    pass "$name: $report"
  else
    fail "$name: $report"
  fi
  paper=$(pdfinfo "$out.pdf" | sed -n 's/^Page size: *//p')
  want="792 pts"
  [ "$layout" = G ] && want="792 x 612"
  [ "${4:-}" = legal ] && want="1008 pts"
  case $paper in *"$want"*) ;; *) fail "$name: the PDF's paper is $paper" ;; esac
  pdfinfo "$out.pdf" | grep -q '^Title: *Pacemark - day.prn$' || fail "$name: the PDF has no title"
done

# The PDF alone, without a PCL file to keep: nothing is left beside it.
"$CLI" pcl "$T/day.prn" --pdf "$T/only.pdf" --layout J || fail "pcl --pdf without PCLFILE failed"
[ -s "$T/only.pdf" ] || fail "pcl --pdf without PCLFILE wrote no PDF"
[ -z "$(find "$T" -maxdepth 1 -name '*.pcl~')" ] || fail "pcl --pdf left its stream behind"
"$CLI" pcl "$T/day.prn" 2>/dev/null
[ $? -eq 2 ] || fail "pcl without PCLFILE or --pdf is not a usage error"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all pcl --pdf checks passed"
