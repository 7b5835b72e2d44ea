#!/bin/bash
# Driver printing through the real Qt printer into PDF files: the renderer's
# pages, columns and lines land in the PDF as its trace says, PRINT in a
# driver mode leaves no print file behind, and a full schedule page stays on
# the sheet.
#
# Environment: PACEMARK_BUILD (the build folder), PACEMARK_SOURCE (the source).
set -u
BUILD=${PACEMARK_BUILD:?set PACEMARK_BUILD to the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
CLI=$BUILD/pacemark-cli
SAMPLE=$BUILD/make-sample-day
CHECK="python3 $SOURCE/tests/integration/pdf_check.py"
export QT_QPA_PLATFORM=offscreen

T=$(mktemp -d /tmp/pm-pdf.XXXXXX)
trap 'rm -rf "$T"' EXIT
mkdir -m 0700 "$T/xdg" && export XDG_RUNTIME_DIR=$T/xdg
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A print file of real report text: every report's page, box characters and all.
"$SAMPLE" --text "$T/day.prn" --reports 12 || { echo "FAIL: make-sample-day" >&2; exit 1; }

# Letter at 600 dpi with the printer's default margins: 4934 x 6434 pixels.
for layout in J H G; do
  "$CLI" render "$T/day.prn" --layout $layout --printable 4934x6434 > "$T/$layout.trace" || fail "render $layout trace"
  "$CLI" render "$T/day.prn" --layout $layout --pdf "$T/$layout.pdf" || fail "render $layout pdf"
  $CHECK layout "$T/$layout.trace" "$T/$layout.pdf" || fail "layout $layout: the PDF differs from the trace"
done

# PRINT in a driver mode: the PDF holds the stamped reports; no print file stays.
"$SAMPLE" "$T/work" --reports 12 >/dev/null || fail "make-sample-day work"
if "$CLI" print --workdir "$T/work" --mode 2 --stamp "4 14:05:09" --output "$T/print.pdf" 2>"$T/err"; then
  pdftotext -layout "$T/print.pdf" "$T/print.txt"
  grep -q "ID: 0000    4 14:05:09" "$T/print.txt" || fail "the printed reports carry no job stamp"
  [ -z "$(find "$T/work" -maxdepth 1 -iname 'Pacemark.PRN' -o -maxdepth 1 -iname 'Pacemark.PCL')" ] ||
    fail "print files left in the working folder"
else
  fail "print in mode 2: $(cat "$T/err")"
fi

# A schedule of 64 lines (one full page at the maximum) stays on the sheet.
lst=$SOURCE/resources/DuzaDump.LST
codes=$(cut -c20-22 "$lst" | sort -u | paste -sd, -)
names=$(echo "$codes" | tr ',' '\n' | sed 's/^/A1x/; s/$/01/' | paste -sd, -)
{ cat "$lst"; cat "$lst"; } | head -64 > "$T/sched.lst"
"$CLI" schedule "$T/sched.lst" --reports "$names" --heading "Thu 26-Nov-2015" --pdf "$T/sched.pdf" ||
  fail "schedule pdf"
$CHECK onpage "$T/sched.pdf" || fail "schedule lines fall off the page"
n=$(pdftotext -layout "$T/sched.pdf" - | grep -c ' - ')
[ "$n" -eq 64 ] || fail "the schedule PDF shows $n of 64 lines"

if [ $failures -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "driver PDF printing: all checks passed"
