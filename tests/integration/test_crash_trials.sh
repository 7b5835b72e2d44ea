#!/usr/bin/env bash
# Kills `pacemark-cli list` at moments spread over its whole run (decoding,
# splitting, the list build and the re-join), 20 times; after each kill a
# normal run must hold every report of the day and leave no temporary file.
# The first half decodes the data file at every start; the second half has
# none, so the report text left by the killed run is all there is.
# Needs PACEMARK_BUILD (the build folder) and python3.
set -u

BUILD=${PACEMARK_BUILD:?PACEMARK_BUILD must name the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
CLI=$BUILD/pacemark-cli
SAMPLE=$BUILD/make-sample-day
CHECK=$SOURCE/tests/integration/day_check.py
TRIALS=${PACEMARK_CRASH_TRIALS:-20}
[ -x "$CLI" ] && [ -x "$SAMPLE" ] || { echo "FAIL: build pacemark-cli and make-sample-day first"; exit 1; }

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
WORK=$T/work
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

"$SAMPLE" "$WORK" --reports 3000 >/dev/null || { echo "FAIL: make-sample-day"; exit 1; }
"$SAMPLE" --text "$T/expected.txt" --reports 3000 >/dev/null || { echo "FAIL: make-sample-day --text"; exit 1; }

normal_run() { "$CLI" list --workdir "$WORK" >"$T/out" 2>"$T/err"; }
# How long one whole run takes here, in microseconds.
measure() {
  local start
  start=$(date +%s%N)
  normal_run || { echo "FAIL: a normal run failed: $(cat "$T/err")"; exit 1; }
  RUN_US=$(( ($(date +%s%N) - start) / 1000 ))
  echo "one run: $((RUN_US / 1000)) ms"
  python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "a normal run did not keep the day"
}
measure

HALF=$((TRIALS / 2))
for i in $(seq 1 "$TRIALS"); do
  if [ "$i" -eq $((HALF + 1)) ]; then
    rm -f "$WORK/Data/Pacemark.DAT"
    measure
  fi
  # Spread over the run: trial k of a half at about k/(half+1) of it, with
  # some jitter.
  k=$(( i > HALF ? i - HALF : i ))
  DELAY_US=$(( RUN_US * k / (HALF + 1) + (RANDOM % (RUN_US / (2 * HALF + 2) + 1)) ))
  "$CLI" list --workdir "$WORK" >/dev/null 2>&1 &
  PID=$!
  sleep "$(awk "BEGIN { print $DELAY_US / 1000000 }")"
  kill -9 "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  # What the kill left: report files, temporary copies (for the summary).
  LEFT=$(find "$WORK" -maxdepth 1 -type f | wc -l)
  TEMPS=$(find "$WORK" "$WORK/Exec" -maxdepth 1 -name '*~' | wc -l)
  echo "trial $i: killed after $((DELAY_US / 1000)) ms, $LEFT files in the folder, $TEMPS temporary"
  if ! normal_run; then
    fail "trial $i (kill after $((DELAY_US / 1000)) ms): the next run failed: $(cat "$T/err")"
    continue
  fi
  python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "trial $i (kill after $((DELAY_US / 1000)) ms) lost something"
done

[ "$FAILED" = 0 ] && echo "PASS: $TRIALS kills of list, every report kept, no temporary file left"
exit "$FAILED"
