#!/bin/bash
# PCL printing through a real CUPS queue: a sample day printed in each PCL mode
# reaches a socket:// raw queue byte for byte as the PCL writer produced it,
# the print files are gone afterwards, and a queue that refuses jobs or has
# been removed is reported with its name.
#
# Environment: PACEMARK_BUILD (the build folder), PACEMARK_SOURCE (the source).
set -u

BUILD=${PACEMARK_BUILD:?set PACEMARK_BUILD to the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
CLI=$BUILD/pacemark-cli
SAMPLE=$BUILD/make-sample-day
STAMP="3 14:05:09"
QUEUE=pclq

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for tool in "$CLI" "$SAMPLE"; do
  [ -x "$tool" ] || { echo "FAIL: $tool is not built" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

. "$SOURCE/tests/integration/cupsd.sh"
pm_cupsd_start || exit 1
pm_cupsd_add_raw_queue "$QUEUE" || exit 1
CAPTURE=$PM_CAPTURE_DIR

WORK=$PM_CUPSD_DIR/work   # removed with the scheduler's folder on exit
OUT=$PM_CUPSD_DIR/out
mkdir -p "$WORK" "$OUT"
mkdir -m 0700 "$PM_CUPSD_DIR/xdg" && export XDG_RUNTIME_DIR=$PM_CUPSD_DIR/xdg
"$SAMPLE" "$WORK" || { echo "FAIL: make-sample-day" >&2; exit 1; }

# The print files a job leaves behind, whatever their case.
leftovers() { find "$WORK" -maxdepth 1 \( -iname 'Pacemark.PRN' -o -iname 'Pacemark.PCL' \); }

job=0
for mode in 4 5 6 7; do
  expected=$OUT/mode$mode.pcl
  if ! "$CLI" print --workdir "$WORK" --mode "$mode" --stamp "$STAMP" --output "$expected" 2>"$OUT/err"; then
    fail "mode $mode: print --output failed: $(cat "$OUT/err")"
    continue
  fi
  if [ ! -s "$expected" ] || [ "$(head -c 2 "$expected" | od -An -c | tr -d ' ')" != '033E' ]; then
    fail "mode $mode: the PCL file does not start with a printer reset"
    continue
  fi
  if ! "$CLI" print --workdir "$WORK" --mode "$mode" --printer "$QUEUE" --stamp "$STAMP" 2>"$OUT/err"; then
    fail "mode $mode: print to $QUEUE failed: $(cat "$OUT/err")"
    continue
  fi
  job=$((job + 1))
  received=$(pm_wait_job "$CAPTURE" "$job") || { fail "mode $mode: nothing reached the queue"; continue; }
  if cmp -s "$expected" "$received"; then
    pass "mode $mode: $(stat -c %s "$received") bytes reached the queue unchanged"
  else
    fail "mode $mode: the queue received other bytes than the PCL writer wrote ($(cmp "$expected" "$received" 2>&1))"
  fi
  [ -z "$(leftovers)" ] || fail "mode $mode: print files left behind: $(leftovers)"
done

# The spooler itself against the live queue: every byte value, the 16384-byte
# transfer boundary, and Qt's own printer path.
if PACEMARK_LIVE_QUEUE=$QUEUE PACEMARK_LIVE_CAPTURE=$CAPTURE \
   "$BUILD/tst_platform" --gtest_filter='LiveCupsTest.*' --gtest_brief=1 >"$OUT/live" 2>&1 &&
   ! grep -q SKIPPED "$OUT/live" && grep -q 'PASSED' "$OUT/live"; then
  pass "spooler and driver printer against the live queue ($(grep -o 'PASSED  \] [0-9]* tests\?' "$OUT/live" | grep -o '[0-9]* tests\?'))"
else
  fail "live spooler tests:"; cat "$OUT/live" >&2
fi
jobs_before=$(ls "$CAPTURE" | grep -c '^job-[0-9]*\.bin$')

# Printing to the queue must fail with exit 1, a message naming the queue,
# and no print files left behind.
expect_refused() {
  local label=$1 rc
  "$CLI" print --workdir "$WORK" --mode 4 --printer "$QUEUE" --stamp "$STAMP" 2>"$OUT/err"
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -q "^pacemark-cli: .*\"$QUEUE\"" "$OUT/err"; then
    fail "$label: wanted exit 1 and a message naming \"$QUEUE\", got exit $rc: $(cat "$OUT/err")"
  else
    pass "$label reported: $(grep -m 1 '^pacemark-cli: ' "$OUT/err")"
  fi
  [ -z "$(leftovers)" ] || fail "$label: print files left behind: $(leftovers)"
}

# A queue that refuses jobs: the job cannot be created.
cupsreject "$QUEUE"
expect_refused "refusing queue"
cupsaccept "$QUEUE"

# A removed printer.
lpadmin -x "$QUEUE"
expect_refused "removed printer"
sleep 0.2
jobs_after=$(ls "$CAPTURE" | grep -c '^job-[0-9]*\.bin$')
[ "$jobs_after" = "$jobs_before" ] || fail "a job reached the listener after the queue refused or was removed"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all CUPS raw printing checks passed"
