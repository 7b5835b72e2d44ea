#!/bin/bash
# Every job goes where it can print, against a private cupsd with a raw PCL
# queue and a driver queue: the driver jobs (PRINT in a WIN mode, PRINT
# Current View, the schedule) aimed at the raw queue send nothing and name
# the queue, in the session and in the CLI (exit 1); on the driver queue the
# same jobs print, and a PCL job still goes to the raw queue.
#
# Environment: PACEMARK_BUILD (the build folder), PACEMARK_SOURCE (the source).
set -u

BUILD=${PACEMARK_BUILD:?set PACEMARK_BUILD to the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
CLI=$BUILD/pacemark-cli
STAMP="3 14:05:09"
RAW=pclq
DRIVER=drvq
for tool in "$CLI" "$BUILD/make-sample-day" "$BUILD/tst_platform"; do
  [ -x "$tool" ] || { echo "FAIL: $tool is not built" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

. "$SOURCE/tests/integration/cupsd.sh"
pm_cupsd_start || exit 1
pm_cupsd_add_raw_queue "$RAW" || exit 1
RAW_CAPTURE=$PM_CAPTURE_DIR
pm_cupsd_add_driver_queue "$DRIVER" || exit 1
DRIVER_CAPTURE=$PM_CAPTURE_DIR
lpadmin -p "$DRIVER" -o media-default=letter
OUT=$PM_CUPSD_DIR/out
mkdir -p "$OUT"
mkdir -m 0700 "$PM_CUPSD_DIR/xdg" && export XDG_RUNTIME_DIR=$PM_CUPSD_DIR/xdg
jobs_in() { find "$1" -name 'job-*.bin' | wc -l; }

# The session's three driver jobs on both queues.
WORK=$PM_CUPSD_DIR/day1
"$BUILD/make-sample-day" "$WORK" >/dev/null || { echo "FAIL: make-sample-day" >&2; exit 1; }
if PACEMARK_LIVE_RAW_QUEUE=$RAW PACEMARK_LIVE_DRIVER_QUEUE=$DRIVER PACEMARK_LIVE_DRIVER_CAPTURE=$DRIVER_CAPTURE \
   PACEMARK_LIVE_WORKDIR=$WORK "$BUILD/tst_platform" --gtest_filter='LiveQueueKindsTest.*' --gtest_brief=1 \
   >"$OUT/live" 2>&1 && ! grep -q SKIPPED "$OUT/live" && grep -q PASSED "$OUT/live"; then
  pass "PRINT, PRINT Current View and the schedule: refused on $RAW, printed on $DRIVER"
else
  fail "the session's driver jobs:"; cat "$OUT/live" >&2
fi

# The CLI: a WIN mode on the raw queue is refused with the one sentence.
WORK=$PM_CUPSD_DIR/day2
"$BUILD/make-sample-day" "$WORK" >/dev/null || { echo "FAIL: make-sample-day" >&2; exit 1; }
raw_before=$(jobs_in "$RAW_CAPTURE")
want="pacemark-cli: Printer \"$RAW\" takes raw PCL only: choose a printer with a driver for the WIN modes and the schedule."
"$CLI" print --workdir "$WORK" --mode 2 --printer "$RAW" --stamp "$STAMP" >"$OUT/stdout" 2>"$OUT/err"
rc=$?
if [ "$rc" -eq 1 ] && [ "$(cat "$OUT/err")" = "$want" ] && [ ! -s "$OUT/stdout" ]; then
  pass "print --mode 2 on $RAW: exit 1, \"$(cat "$OUT/err")\""
else
  fail "print --mode 2 on $RAW: wanted exit 1 and \"$want\", got exit $rc: $(cat "$OUT/err")"
fi
[ -z "$(find "$WORK" -maxdepth 1 \( -iname 'Pacemark.PRN' -o -iname 'Pacemark.PCL' \))" ] ||
  fail "the refused job left its print files behind"

# The same job on the driver queue prints; a PCL job still goes raw.
driver_before=$(jobs_in "$DRIVER_CAPTURE")
if "$CLI" print --workdir "$WORK" --mode 2 --printer "$DRIVER" --stamp "$STAMP" >"$OUT/stdout" 2>"$OUT/err" &&
   grep -q "^printed on $DRIVER" "$OUT/stdout"; then
  job=$(pm_wait_job "$DRIVER_CAPTURE" $((driver_before + 1)) 60) && grep -aq '%PDF-' "$job" &&
    pass "print --mode 2 on $DRIVER: $(cat "$OUT/stdout")" || fail "no PDF job reached $DRIVER"
else
  fail "print --mode 2 on $DRIVER failed: $(cat "$OUT/err")"
fi
if "$CLI" print --workdir "$WORK" --mode 6 --printer "$RAW" --stamp "$STAMP" >/dev/null 2>"$OUT/err"; then
  job=$(pm_wait_job "$RAW_CAPTURE" $((raw_before + 1))) && [ "$(head -c 2 "$job" | od -An -c | tr -d ' ')" = '033E' ] &&
    pass "print --mode 6 on $RAW: the PCL stream arrived" || fail "the PCL job did not reach $RAW"
else
  fail "print --mode 6 on $RAW failed: $(cat "$OUT/err")"
fi
sleep 0.3
[ "$(jobs_in "$RAW_CAPTURE")" -eq $((raw_before + 1)) ] || fail "a refused job reached $RAW"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all queue-kind checks passed"
