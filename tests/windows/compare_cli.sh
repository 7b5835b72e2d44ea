#!/bin/bash
# The Windows CLI under wine against the Linux CLI on the sample day: decode,
# catalogue, pcl, render, reprice, list and print --output give the same bytes.
#
#   compare_cli.sh LINUX_BUILD WINDOWS_BUILD   (wine prefix in PACEMARK_WINEPREFIX)
set -u
LBUILD=$1
WBUILD=$2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
LCLI=$LBUILD/pacemark-cli
WCLI=$WBUILD/pacemark-cli.exe
RUN="bash $SOURCE/scripts/wine-run.sh"
export WINEPREFIX=${PACEMARK_WINEPREFIX:-$WBUILD/wineprefix} WINEDEBUG=-all
# Arguments reach wine's programs decoded by the locale: UTF-8, as on Linux.
export LC_ALL=C.UTF-8

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

T=$(mktemp -d /tmp/pm-win.XXXXXX)
trap 'rm -rf "$T"' EXIT
win() { $RUN winepath -w "$1" 2>/dev/null; }

# Both sides get the same inputs; each writes into a folder of its own.
"$LBUILD/make-sample-day" "$T/day" --reports 60 || { echo "FAIL: make-sample-day" >&2; exit 1; }
"$LBUILD/make-sample-day" --text "$T/day.prn" --reports 12 || exit 1
mkdir -p "$T/linux" "$T/windows"

# compare LABEL COMMAND...: runs the command on both sides with @OUT@ as each
# side's output folder (@SIDE@ its own folder, @IN@ the shared inputs) and
# compares standard output, exit status and the output folder's files.
compare() {
  local label=$1; shift
  local side cli out args a rc
  for side in linux windows; do
    out=$T/$side/$label
    mkdir -p "$out"
    args=()
    for a in "$@"; do
      a=${a//@OUT@/$out}
      a=${a//@IN@/$T}
      a=${a//@SIDE@/$T/$side}
      # Windows paths for the Windows program.
      if [ "$side" = windows ] && [[ "$a" == /* ]]; then a=$(win "$a"); fi
      args+=("$a")
    done
    if [ "$side" = linux ]; then
      "$LCLI" "${args[@]}" > "$out.stdout" 2> "$out.stderr"; rc=$?
    else
      $RUN "$WCLI" "${args[@]}" > "$out.stdout" 2> "$out.stderr"; rc=$?
    fi
    echo "$rc" > "$out.status"
  done
  if ! cmp -s "$T/linux/$label.status" "$T/windows/$label.status"; then
    fail "$label: exit status $(cat "$T/linux/$label.status") on Linux, $(cat "$T/windows/$label.status") on Windows ($(cat "$T/windows/$label.stderr"))"
  elif ! cmp -s "$T/linux/$label.stdout" "$T/windows/$label.stdout"; then
    fail "$label: standard output differs ($(cmp "$T/linux/$label.stdout" "$T/windows/$label.stdout" 2>&1))"
  elif ! diff -r "$T/linux/$label" "$T/windows/$label" > "$T/$label.diff" 2>&1; then
    fail "$label: the files differ: $(head -c 400 "$T/$label.diff")"
  elif [ "$(cat "$T/linux/$label.status")" != 0 ]; then
    fail "$label: failed on both ($(cat "$T/linux/$label.stderr"))"
  else
    pass "$label: $(cat "$T/linux/$label.stdout" "$T/linux/$label"/* 2>/dev/null | wc -c) bytes alike"
  fi
}

compare decode decode @IN@/day/Data/Pacemark.DAT @OUT@/Pacemark.TXT --id 7Q2Z
cp "$T/linux/decode/Pacemark.TXT" "$T/day.txt"
compare catalogue catalogue @IN@/day.txt @OUT@
compare catalogue-no-trim catalogue @IN@/day.txt @OUT@ --no-trim --types AXEB --limit 3
for layout in J H G; do
  compare "pcl-$layout" pcl @IN@/day.prn @OUT@/day.pcl --layout $layout
  compare "pcl-$layout-legal-duplex" pcl @IN@/day.prn @OUT@/day.pcl --layout $layout --legal --duplex
  compare "render-$layout" render @IN@/day.prn --layout $layout --printable 4934x6434
done
# Re-pricing works in place: each side on its own copy of an A report.
a_report=$(ls "$T/linux/catalogue" | grep '^A' | head -1)
for side in linux windows; do mkdir -p "$T/$side/reprice" && cp "$T/linux/catalogue/$a_report" "$T/$side/reprice/"; done
compare reprice reprice "@OUT@/$a_report"
# A whole working folder, under a name beyond ASCII: the start-up, the list
# and the print file of a PCL job.
WORK="work Zürich 東京"
for side in linux windows; do mkdir -p "$T/$side/$WORK" && cp -r "$T/day/." "$T/$side/$WORK/"; done
compare list list --workdir "@SIDE@/$WORK"
for mode in 4 5 6 7; do
  compare "print-$mode" print --workdir "@SIDE@/$WORK" --mode $mode --stamp "3 14:05:09" --output @OUT@/job.pcl
done
# A driver mode's --output file is a PDF on both systems. This Windows build
# has no PDF canvas: it refuses as render --pdf does and writes no file
# (the GDI driver would have put its PostScript under the .pdf name).
mkdir -p "$T/windows/pdf"
$RUN "$WCLI" render "$(win "$T/day.prn")" --pdf "$(win "$T/windows/pdf/render.pdf")" >/dev/null 2>"$T/render.err"
render_rc=$?
for mode in 0 2; do
  $RUN "$WCLI" print --workdir "$(win "$T/windows/$WORK")" --mode $mode --stamp "3 14:05:09" \
    --output "$(win "$T/windows/pdf/job.pdf")" >/dev/null 2>"$T/print.err"
  rc=$?
  if [ "$rc" = 1 ] && [ "$render_rc" = 1 ] && [ "$(tail -n 1 "$T/print.err")" = "$(tail -n 1 "$T/render.err")" ] &&
     [ -z "$(ls "$T/windows/pdf")" ]; then
    pass "print --mode $mode --output job.pdf refuses as render --pdf does: $(tail -n 1 "$T/print.err")"
  else
    fail "print --mode $mode --output job.pdf: exit $rc ($(tail -n 1 "$T/print.err")), render --pdf: exit $render_rc ($(tail -n 1 "$T/render.err")), files: $(ls "$T/windows/pdf")"
  fi
done
# The Linux side's folder has been through as many starts and closes.
for mode in 0 2; do
  "$LCLI" print --workdir "$T/linux/$WORK" --mode $mode --stamp "3 14:05:09" --output "$T/linux/job$mode.pdf" >/dev/null 2>&1 ||
    fail "the Linux print --mode $mode --output job.pdf failed"
done
if diff -r "$T/linux/$WORK" "$T/windows/$WORK" > "$T/work.diff" 2>&1; then
  pass "the working folders are alike after the runs ($(ls "$T/linux/$WORK" | wc -l) entries)"
else
  fail "the working folders differ: $(head -c 400 "$T/work.diff")"
fi

[ "$failures" -eq 0 ] || { echo "$failures comparison(s) failed" >&2; exit 1; }
echo "the Windows CLI matches the Linux CLI"
