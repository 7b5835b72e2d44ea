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

# A PDF is on Letter unless asked for another paper; the long-paper test then
# runs on that paper (legal moves the landscape columns, A4 does not).
for paper in "letter:612 x 792" "legal:612 x 1008" "a4:595(\.[0-9]+)? x 84[12]"; do
  name=${paper%%:*}
  "$CLI" render "$T/day.prn" --layout J --pdf "$T/paper-$name.pdf" --paper "$name" || fail "render --paper $name"
  pdfinfo "$T/paper-$name.pdf" | grep -Eq "^Page size: *${paper#*:}" || fail "--paper $name: $(pdfinfo "$T/paper-$name.pdf" | grep '^Page size')"
  "$CLI" render "$T/day.prn" --layout G --pdf "$T/paper-$name.pdf" --paper "$name" || fail "render G --paper $name"
done
left_x() { pdftotext -bbox -f 1 -l 1 "$1" - | grep -o 'xMin="[0-9.]*"' | head -1 | tr -dc '0-9.'; }
python3 -c "import sys; a, b = map(float, sys.argv[1:]); sys.exit(0 if b - a > 20 else 1)" \
  "$(left_x "$T/paper-letter.pdf")" "$(left_x "$T/paper-legal.pdf")" || fail "legal paper did not move the landscape columns"
"$CLI" render "$T/day.prn" --pdf "$T/bad.pdf" --paper tabloid 2>/dev/null
[ $? -eq 2 ] || fail "an unknown --paper is not a usage error"

# A PDF of more pages than a flat page list holds (32,768): every page there,
# the last one too. Pages of two short lines, one sheet each in layout J.
python3 -c "import sys; sys.stdout.write(''.join(f'\fSheet {n}\r\nof many\r\n' for n in range(1, 33001)))" > "$T/many.prn"
if "$CLI" render "$T/many.prn" --layout J --pdf "$T/many.pdf"; then
  pages=$(pdfinfo "$T/many.pdf" | sed -n 's/^Pages: *//p')
  [ "$pages" = 33000 ] || fail "a PDF of 33000 pages has ${pages:-no} pages"
  pdftotext -f 33000 -l 33000 "$T/many.pdf" - | grep -q "Sheet 33000" || fail "the last of 33000 pages lacks its text"
else
  fail "render of 33000 pages"
fi

# PRINT in a driver mode: the PDF holds the stamped reports; no print file stays.
"$SAMPLE" "$T/work" --reports 12 >/dev/null || fail "make-sample-day work"
if "$CLI" print --workdir "$T/work" --mode 2 --stamp "4 14:05:09" --output "$T/print.pdf" 2>"$T/err"; then
  # Read at the pitch of mode 2's type (7 points at 600 dpi: 58 pixels to
  # the em, 0.6 em a character), so the spaces are the line's own.
  pdftotext -layout -fixed 4.176 "$T/print.pdf" "$T/print.txt"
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
