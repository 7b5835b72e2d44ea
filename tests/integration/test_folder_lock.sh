#!/usr/bin/env bash
# One Pacemark per working folder, whatever the environment says:
# - two `pacemark-cli list` at once on one folder, 30 times: one of each pair
#   is refused with the message, and no report is ever lost;
# - the window open and a `list` on its folder: the CLI is refused, and the
#   window's close keeps every report;
# - a second window started with another XDG_RUNTIME_DIR (so the per-user
#   guard cannot see the first) is refused after about 2 s;
# - SIGTERM to the window runs the close: the reports are folded back and
#   the settings written, also while a dialog is open.
# Needs PACEMARK_BUILD (the build folder); Xvfb, xdotool and python3.
set -u

BUILD=${PACEMARK_BUILD:?PACEMARK_BUILD must name the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
# shellcheck source=x11.sh
. "$SOURCE/tests/integration/x11.sh"
pm_window_test_programs

pm_window_test_setup
pm_private_home "$T/run1" "$T/run2" || { echo "FAIL: the private home"; exit 1; }
WORK=$HOME/QuillrockData/Pacemark
"$SAMPLE" "$WORK" --reports 1000 >/dev/null || { echo "FAIL: make-sample-day"; exit 1; }
"$SAMPLE" --text "$T/expected.txt" --reports 1000 >/dev/null || { echo "FAIL: make-sample-day --text"; exit 1; }
IN_USE="pacemark-cli: the working folder $WORK is in use by another Pacemark"

# ---- two list runs at once, 30 times
REFUSED=0
for i in $(seq 30); do
  "$CLI" list --workdir "$WORK" >"$T/a.out" 2>"$T/a.err" &
  A=$!
  "$CLI" list --workdir "$WORK" >"$T/b.out" 2>"$T/b.err" &
  B=$!
  wait "$A"; SA=$?
  wait "$B"; SB=$?
  ok=0 refused=0
  for r in "$SA:a" "$SB:b"; do
    status=${r%%:*} run=${r##*:}
    if [ "$status" = 0 ] && [ ! -s "$T/$run.err" ]; then
      ok=$((ok + 1))
    elif [ "$status" = 1 ] && [ "$(cat "$T/$run.err")" = "$IN_USE" ] && [ ! -s "$T/$run.out" ]; then
      refused=$((refused + 1))
    else
      fail "pair $i: run $run ended with $status: $(head -3 "$T/$run.err")"
    fi
  done
  [ "$ok" = 1 ] && [ "$refused" = 1 ] || fail "pair $i: $ok ran and $refused were refused"
  REFUSED=$((REFUSED + refused))
  python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "pair $i lost reports"
done
echo "two list runs at once: $REFUSED of 30 pairs had one refused"

start_xvfb "$T" || exit 1
CAPTION="$PROGRAM        Build :  1468363032"
MESSAGE_TITLE="Pacemark"
# Settings the start-up reads: read once, the groups gain a "G", so the file
# written at close differs from the one written at start.
printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n' >"$WORK/Exec/Pacemark.OPT"

# ---- the window holds the folder
"$PROGRAM" >"$T/first.log" 2>&1 &
FIRST=$!
PIDS+=("$FIRST")
wait_window "$FIRST" "$CAPTION" 30 >/dev/null || { fail "the window did not open"; exit 1; }
# The window writes the report files right after it has painted the first
# report: wait until the folder holds still before looking at it.
snapshot() { (cd "$WORK" && find . -type f -newer "$T/expected.txt" -printf '%p %s %T@\n' | sort | md5sum); }
for i in $(seq 50); do
  S1=$(snapshot)
  sleep 0.3
  [ "$S1" = "$(snapshot)" ] && break
done

# ---- a list on its folder is refused at once and touches nothing
# (The window writes the report files just after it first shows: wait until
# the folder is still.)
snapshot() { (cd "$WORK" && find . -type f -printf '%p %s %T@\n' | sort | md5sum); }
BEFORE=$(snapshot)
for _ in $(seq 40); do
  sleep 0.25
  NOW=$(snapshot)
  [ "$NOW" = "$BEFORE" ] && break
  BEFORE=$NOW
done
"$CLI" list --workdir "$WORK" >"$T/list.out" 2>"$T/list.err"
STATUS=$?
[ "$STATUS" = 1 ] || fail "list beside the window ended with $STATUS"
[ "$(cat "$T/list.err")" = "$IN_USE" ] || fail "list beside the window said: $(cat "$T/list.err")"
AFTER=$(snapshot)
[ "$BEFORE" = "$AFTER" ] || fail "the refused list touched the folder"

# ---- a second window with another runtime folder is a second instance
START=$(now)
XDG_RUNTIME_DIR=$T/run2 "$PROGRAM" >"$T/second.log" 2>&1 &
SECOND=$!
PIDS+=("$SECOND")
if BOX=$(wait_window "$SECOND" "$MESSAGE_TITLE" 15); then
  WAITED=$(elapsed "$START" "$(now)")
  echo "second window (other XDG_RUNTIME_DIR): message after ${WAITED} s"
  python3 -c "import sys; sys.exit(0 if 1.8 <= float(sys.argv[1]) <= 8 else 1)" "$WAITED" ||
    fail "the second window's message came after ${WAITED} s, not about 2 s"
  [ -z "$(windows_named "$SECOND" "$CAPTION")" ] || fail "the second start opened a main window"
  close_window "$BOX"
  wait_gone "$SECOND" 10 || fail "the second start did not end after its message"
else
  fail "the second window was not refused"
fi

# ---- SIGTERM runs the close: the reports folded back, the settings written
kill -TERM "$FIRST"
if wait_gone "$FIRST" 20; then
  wait "$FIRST"
  STATUS=$?
  [ "$STATUS" = 0 ] || fail "after SIGTERM the program ended with status $STATUS"
  python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "SIGTERM did not fold the reports back"
  printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZG\r\n27\r\n' >"$T/closed.opt"
  cmp -s "$T/closed.opt" "$WORK/Exec/Pacemark.OPT" || fail "SIGTERM did not write the settings"
else
  fail "the program did not end on SIGTERM"
fi

# ---- again with the window's own close, after a refused list
"$PROGRAM" >"$T/third.log" 2>&1 &
THIRD=$!
PIDS+=("$THIRD")
if MAIN=$(wait_window "$THIRD" "$CAPTION" 30); then
  "$CLI" list --workdir "$WORK" >/dev/null 2>&1 && fail "list ran beside the window"
  close_window "$MAIN"
  if wait_gone "$THIRD" 20; then
    python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "the window's close lost reports"
  else
    fail "the program did not end when its window closed"
  fi
else
  fail "the window did not open again"
fi

# ---- SIGTERM while a dialog is open: the dialog goes, the close still runs
"$PROGRAM" >"$T/fourth.log" 2>&1 &
FOURTH=$!
PIDS+=("$FOURTH")
if MAIN=$(wait_window "$FOURTH" "$CAPTION" 30); then
  xdotool windowfocus --sync "$MAIN" 2>/dev/null
  xdotool key alt+a
  sleep 0.3
  xdotool key s
  wait_window "$FOURTH" "Save File" 10 >/dev/null || fail "the archive's input box did not open"
  kill -TERM "$FOURTH"
  if wait_gone "$FOURTH" 20; then
    wait "$FOURTH"
    STATUS=$?
    [ "$STATUS" = 0 ] || fail "SIGTERM with a dialog open: status $STATUS"
    python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "SIGTERM with a dialog open lost reports"
  else
    fail "the program did not end on SIGTERM with a dialog open"
  fi
else
  fail "the window did not open a fourth time"
fi

if [ "$FAILED" = 0 ]; then
  echo "PASS: one Pacemark per working folder; SIGTERM closes as the window does"
else
  for log in "$T"/*.log; do [ -s "$log" ] && { echo "---- ${log##*/}"; tail -20 "$log"; }; done
fi
exit "$FAILED"
