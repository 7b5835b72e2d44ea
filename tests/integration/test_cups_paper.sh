#!/bin/bash
# Printing on real CUPS queues as a desk user meets it: a driver-mode job
# comes out on the queue's own default paper (Letter on one queue, A4 on
# another), every job carries its name, the CLI tells the queue and the job
# number, and a missing printer or print service is told in plain words.
#
# Environment: PACEMARK_BUILD (the build folder), PACEMARK_SOURCE (the source).
set -u

BUILD=${PACEMARK_BUILD:?set PACEMARK_BUILD to the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
CLI=$BUILD/pacemark-cli
SAMPLE=$BUILD/make-sample-day
STAMP="3 14:05:09"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for tool in "$CLI" "$SAMPLE"; do
  [ -x "$tool" ] || { echo "FAIL: $tool is not built" >&2; exit 1; }
done
command -v pdfinfo >/dev/null || { echo "FAIL: pdfinfo is not installed" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

. "$SOURCE/tests/integration/cupsd.sh"

# No print service at all.
T=$(mktemp -d /tmp/pm-paper.XXXXXX)
trap 'rm -rf "$T"' EXIT
trap 'exit 130' INT TERM
mkdir -m 0700 "$T/xdg" && export XDG_RUNTIME_DIR=$T/xdg
"$SAMPLE" "$T/work" || { echo "FAIL: make-sample-day" >&2; exit 1; }
for args in "--mode 2" "--mode 4" "--mode 4 --printer laser"; do
  # shellcheck disable=SC2086
  CUPS_SERVER=$T/no-cupsd.sock "$CLI" print --workdir "$T/work" $args --stamp "$STAMP" >"$T/out" 2>"$T/err"
  if grep -qx "pacemark-cli: The print service is not running." "$T/err"; then
    pass "$args without a print service says so"
  else
    fail "$args without a print service: $(cat "$T/err")"
  fi
done

pm_cupsd_start || exit 1
mv "$T/work" "$PM_CUPSD_DIR/work" && rm -rf "$T"
WORK=$PM_CUPSD_DIR/work
mkdir -m 0700 "$PM_CUPSD_DIR/xdg" && export XDG_RUNTIME_DIR=$PM_CUPSD_DIR/xdg

# A running service with no queue: the one sentence, in both kinds of mode.
for mode in 2 4; do
  "$CLI" print --workdir "$WORK" --mode $mode --stamp "$STAMP" >"$PM_CUPSD_DIR/out" 2>"$PM_CUPSD_DIR/err"
  if grep -qx "pacemark-cli: No printer is installed." "$PM_CUPSD_DIR/err"; then
    pass "mode $mode with no printer says so"
  else
    fail "mode $mode with no printer: $(cat "$PM_CUPSD_DIR/err")"
  fi
done

# The driver modes print on driver queues (a raw queue refuses them), the
# PCL modes on a raw one.
pm_cupsd_add_driver_queue qletter || exit 1
LETTER=$PM_CAPTURE_DIR
lpadmin -p qletter -o media-default=letter || exit 1
pm_cupsd_add_driver_queue qa4 || exit 1
A4=$PM_CAPTURE_DIR
lpadmin -p qa4 -o media-default=iso_a4_210x297mm || exit 1
pm_cupsd_add_raw_queue qraw || exit 1
RAW=$PM_CAPTURE_DIR
lpadmin -p qraw -o media-default=letter || exit 1

checked=$("$CLI" list --workdir "$WORK" | grep -c "	1	")
[ "$checked" -gt 1 ] || fail "the sample day has $checked checked reports"
name="Pacemark - $checked reports"

# $1 queue, $2 capture folder, $3 job number there, $4 mode, $5 the page size pdfinfo should give.
print_on() {
  local queue=$1 capture=$2 n=$3 mode=$4 size=$5 out job file
  if ! out=$("$CLI" print --workdir "$WORK" --mode "$mode" --printer "$queue" --stamp "$STAMP" 2>"$PM_CUPSD_DIR/err"); then
    fail "$queue mode $mode: $(cat "$PM_CUPSD_DIR/err")"
    return
  fi
  if [[ "$out" =~ ^printed\ on\ $queue\ as\ job\ ([0-9]+)$ ]]; then
    job=${BASH_REMATCH[1]}
    pass "$queue mode $mode: $out"
  else
    fail "$queue mode $mode: the CLI said \"$out\""
    return
  fi
  file=$(pm_wait_job "$capture" "$n") || { fail "$queue mode $mode: no job arrived"; return; }
  JOBS+=("$queue|$job")
  if [ -n "$size" ]; then
    local info
    info=$(pdfinfo "$file" 2>&1)
    if grep -Eq "^Page size: *$size pts" <<<"$info"; then
      pass "$queue mode $mode: pages of $size pts"
    else
      fail "$queue mode $mode: pages are not $size pts: $(grep '^Page size' <<<"$info")"
    fi
    # Drawn by the PDF canvas: the font is embedded as a subset.
    pdffonts "$file" 2>/dev/null | grep -Eq '^[A-Z]{6}\+LiberationMono-Bold' ||
      fail "$queue mode $mode: the job's font is not the embedded subset: $(pdffonts "$file" 2>&1)"
    pdftotext -raw "$file" - 2>/dev/null | grep -q "ID: 0000 $STAMP" ||
      fail "$queue mode $mode: the job's text has no stamped identifier line"
  elif [ "$(head -c 2 "$file" | od -An -c | tr -d ' ')" != '033E' ]; then
    fail "$queue mode $mode: the raw job is not the PCL stream"
  fi
}

JOBS=()
print_on qletter "$LETTER" 1 2 "612 x 792"
print_on qa4 "$A4" 1 2 "595(\.[0-9]+)? x 84[12](\.[0-9]+)?"
print_on qa4 "$A4" 2 0 "595(\.[0-9]+)? x 84[12](\.[0-9]+)?"
print_on qraw "$RAW" 1 6 ""

# Every job reached CUPS under its name (the page log has queue|job|name|media).
for i in $(seq 100); do
  [ "$(wc -l < "$PM_CUPSD_DIR/log/page_log" 2>/dev/null || echo 0)" -ge "${#JOBS[@]}" ] && break
  sleep 0.1
done
for entry in "${JOBS[@]}"; do
  if grep -q "^$entry|$name|" "$PM_CUPSD_DIR/log/page_log" 2>/dev/null; then
    pass "job $entry is named \"$name\""
  else
    fail "job $entry is not named \"$name\": $(cat "$PM_CUPSD_DIR/log/page_log" 2>/dev/null)"
  fi
done

# --output keeps to itself.
out=$("$CLI" print --workdir "$WORK" --mode 4 --stamp "$STAMP" --output "$PM_CUPSD_DIR/job.pcl" 2>&1)
[ -z "$out" ] || fail "print --output said \"$out\""

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all passed"
