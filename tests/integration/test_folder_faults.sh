#!/usr/bin/env bash
# The window against a folder tampered with from outside:
# - the lock file deleted while the window holds the folder: 20 `list` runs
#   and a second window (another XDG_RUNTIME_DIR) are all refused as "in
#   use", and the window's close loses nothing;
# - a lock file the window cannot open (a folder in its place): a message,
#   no main window, nothing written;
# - a pipe where a help text goes and a link to a file outside where a report
#   goes: the window opens, the outside file is untouched, the day is whole;
# - neither HOME nor USERPROFILE: a message naming both, no main window,
#   nothing made in the folder the program was started in;
# - SIGTERM with a report file deleted: the program ends within 2 s without
#   waiting on any box, says why on standard error, and the report text is
#   kept as it was;
# - SIGTERM as soon as the program runs, before its window is there: held,
#   and handled as the close once the window can close.
# Needs PACEMARK_BUILD (the build folder); Xvfb, xdotool and python3.
set -u

BUILD=${PACEMARK_BUILD:?PACEMARK_BUILD must name the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
# shellcheck source=x11.sh
. "$SOURCE/tests/integration/x11.sh"
pm_window_test_programs

T=$(mktemp -d)
XVFB=""
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
now() { date +%s.%N; }
elapsed() { python3 -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 2))" "$1" "$2"; }

export HOME=$T/home
unset USERPROFILE
export XDG_RUNTIME_DIR=$T/run1
mkdir -p "$HOME/Desktop" "$T/run1" "$T/run2" && chmod 700 "$T/run1" "$T/run2"
WORK=$HOME/QuillrockData/Pacemark
"$SAMPLE" "$WORK" --reports 200 >/dev/null || { echo "FAIL: make-sample-day"; exit 1; }
"$SAMPLE" --text "$T/expected.txt" --reports 200 >/dev/null || { echo "FAIL: make-sample-day --text"; exit 1; }
# Decoded once, the data file goes: from then on the report text is the
# day's only copy, so anything lost is lost for good.
"$CLI" list --workdir "$WORK" >"$T/list.out" || { echo "FAIL: the first list"; exit 1; }
rm "$WORK/Data/Pacemark.DAT"
python3 "$CHECK" "$T/expected.txt" "$WORK" || { echo "FAIL: the first list lost reports"; exit 1; }
# Not an E report: those are joined from their twins.
FIRST_REPORT=$(awk -F'\t' '$3 != "" && $3 !~ /^E/ { print $3; exit }' "$T/list.out")
IN_USE="pacemark-cli: the working folder $WORK is in use by another Pacemark"

start_xvfb "$T" || exit 1
CAPTION="$PROGRAM        Build :  1468363032"
MESSAGE_TITLE="Pacemark"
snapshot() { (cd "$WORK" && find . -printf '%p %s %T@\n' | sort | md5sum); }
# Waits until the folder holds still (the window writes the report files
# just after it has painted).
settle() {
  local a b
  for _ in $(seq 50); do
    a=$(snapshot)
    sleep 0.3
    b=$(snapshot)
    [ "$a" = "$b" ] && return 0
  done
  return 1
}

# ---- the lock file deleted while the window holds the folder
"$PROGRAM" >"$T/first.log" 2>&1 &
FIRST=$!
PIDS+=("$FIRST")
wait_window "$FIRST" "$CAPTION" 30 >/dev/null || { fail "the window did not open"; exit 1; }
settle
REFUSED=0
for i in $(seq 20); do
  rm -f "$WORK/Pacemark.LCK"
  "$CLI" list --workdir "$WORK" >"$T/l.out" 2>"$T/l.err"
  STATUS=$?
  if [ "$STATUS" = 1 ] && [ "$(cat "$T/l.err")" = "$IN_USE" ] && [ ! -s "$T/l.out" ]; then
    REFUSED=$((REFUSED + 1))
  else
    fail "trial $i: list beside the window with its lock file deleted ended with $STATUS: $(head -2 "$T/l.err")"
  fi
done
echo "lock file deleted under the window: $REFUSED of 20 list runs refused"
rm -f "$WORK/Pacemark.LCK"
XDG_RUNTIME_DIR=$T/run2 "$PROGRAM" >"$T/second.log" 2>&1 &
SECOND=$!
PIDS+=("$SECOND")
if BOX=$(wait_window "$SECOND" "$MESSAGE_TITLE" 15); then
  [ -z "$(windows_named "$SECOND" "$CAPTION")" ] || fail "the second window opened beside the first"
  close_window "$BOX"
  wait_gone "$SECOND" 10 || fail "the second window did not end after its message"
else
  fail "the second window was not refused with its lock file deleted"
fi
MAIN=$(windows_named "$FIRST" "$CAPTION" | head -1)
close_window "$MAIN"
if wait_gone "$FIRST" 20; then
  python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "the window's close lost reports after the lock file went"
else
  fail "the window did not close"
fi

# ---- a lock file the window cannot open: a message, and nothing written
mkdir "$WORK/Pacemark.LCK"
BEFORE=$(snapshot)
"$PROGRAM" >"$T/locked.log" 2>&1 &
LOCKED=$!
PIDS+=("$LOCKED")
if BOX=$(wait_window "$LOCKED" "$MESSAGE_TITLE" 15); then
  [ -z "$(windows_named "$LOCKED" "$CAPTION")" ] || fail "the window opened without its lock"
  close_window "$BOX"
  if wait_gone "$LOCKED" 10; then
    wait "$LOCKED"
    STATUS=$?
    [ "$STATUS" = 1 ] || fail "the refused window ended with status $STATUS"
  else
    fail "the refused window did not end after its message"
  fi
else
  fail "a lock file that cannot be opened was not refused"
fi
[ "$(snapshot)" = "$BEFORE" ] || fail "the refused window wrote into the folder"
rmdir "$WORK/Pacemark.LCK"

# ---- a pipe where a help text goes, a link to a file outside where a report goes
rm -f "$WORK/Help/A-Report.HLP"
mkfifo "$WORK/Help/A-Report.HLP"
printf 'the victim%s\n' "'s" >"$T/outside"
cp "$T/outside" "$T/outside.before"
ln -s "$T/outside" "$WORK/$FIRST_REPORT"
"$PROGRAM" >"$T/planted.log" 2>&1 &
PLANTED=$!
PIDS+=("$PLANTED")
if BOX=$(wait_window "$PLANTED" "$MESSAGE_TITLE" 30); then
  close_window "$BOX"
  if MAIN=$(wait_window "$PLANTED" "$CAPTION" 30); then
    settle
    cmp -s "$T/outside" "$T/outside.before" || fail "the split wrote through a planted link"
    close_window "$MAIN"
    wait_gone "$PLANTED" 20 || fail "the window did not close after the planted files"
    python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "planted files cost reports"
  else
    fail "the window did not open after the message about the pipe"
  fi
else
  fail "no message about the pipe where a help text goes (or the start hung)"
fi
cmp -s "$T/outside" "$T/outside.before" || fail "the outside file was written"
[ -p "$WORK/Help/A-Report.HLP" ] || fail "the pipe was replaced rather than refused"
rm -f "$WORK/Help/A-Report.HLP"

# ---- SIGTERM with a report file gone: no box waited on, the text kept
cp "$WORK/Pacemark.TXT" "$T/text.before"
"$PROGRAM" >"$T/term.out" 2>"$T/term.err" &
TERM_PID=$!
PIDS+=("$TERM_PID")
if wait_window "$TERM_PID" "$CAPTION" 30 >/dev/null; then
  settle
  [ -f "$WORK/$FIRST_REPORT" ] || fail "no report file $FIRST_REPORT to delete"
  rm -f "$WORK/$FIRST_REPORT"
  START=$(now)
  kill -TERM "$TERM_PID"
  if wait_gone "$TERM_PID" 2; then
    wait "$TERM_PID"
    STATUS=$?
    echo "SIGTERM with a report file gone: ended after $(elapsed "$START" "$(now)") s"
    [ "$STATUS" = 0 ] || fail "after SIGTERM the program ended with status $STATUS"
    grep -q "^pacemark: These reports are missing from the working folder: $FIRST_REPORT" "$T/term.err" ||
      fail "the reason was not told on standard error: $(cat "$T/term.err")"
    cmp -s "$WORK/Pacemark.TXT" "$T/text.before" || fail "the report text was not kept as it was"
    # The day is whole at the next start.
    "$CLI" list --workdir "$WORK" >/dev/null 2>&1 || fail "the list after SIGTERM failed"
    python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "SIGTERM with a report file gone lost reports"
  else
    fail "the program was still running 2 s after SIGTERM"
  fi
else
  fail "the window did not open for the SIGTERM trial"
fi

# ---- SIGTERM in the first moments of the start: while the program waits for
# the folder's lock (held by another until the signal is sent, at most a
# minute, however slow the machine), before any window is there, the signal
# is held, and handled as the close once the window can close
# The holder is the sleep itself, the lock on its descriptor 9.
(
  exec 9>>"$WORK/Pacemark.LCK"
  flock 9
  exec sleep 60
) &
HOLDER=$!
for _ in $(seq 1 500); do flock -n "$WORK/Pacemark.LCK" true || break; sleep 0.001; done
"$PROGRAM" >"$T/early.out" 2>"$T/early.err" &
EARLY_PID=$!
PIDS+=("$EARLY_PID")
# SIGTERM (15) caught: bit 14 of the mask, read in the shell (Debian's awk
# has no bit operations).
caught() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$EARLY_PID/status" 2>/dev/null)
  [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}
for _ in $(seq 1 10000); do caught && break; sleep 0.001; done
caught || fail "the program did not hold SIGTERM while it waited for the lock"
kill -0 "$HOLDER" 2>/dev/null || fail "the lock was let go before the early SIGTERM: the trial proves nothing"
kill -TERM "$EARLY_PID"
kill "$HOLDER" 2>/dev/null  # the lock goes with it
wait "$HOLDER" 2>/dev/null || true
if wait_gone "$EARLY_PID" 30; then
  wait "$EARLY_PID"
  STATUS=$?
  [ "$STATUS" = 0 ] || fail "a SIGTERM early in the start ended the program with status $STATUS"
  grep -q "^pacemark: closing at the system's request" "$T/early.err" ||
    fail "the early SIGTERM was not handled as a close: $(cat "$T/early.err")"
  "$CLI" list --workdir "$WORK" >/dev/null 2>&1 || fail "the list after the early SIGTERM failed"
  python3 "$CHECK" "$T/expected.txt" "$WORK" || fail "the early SIGTERM lost reports"
else
  fail "the program was still running 30 s after an early SIGTERM"
fi

# ---- no profile folder at all
mkdir "$T/cwd"
(cd "$T/cwd" && exec env -u HOME -u USERPROFILE "$PROGRAM" >"$T/noprofile.log" 2>&1) &
NOPROFILE=$!
PIDS+=("$NOPROFILE")
if BOX=$(wait_window "$NOPROFILE" "$MESSAGE_TITLE" 15); then
  [ -z "$(windows_named "$NOPROFILE" "$CAPTION")" ] || fail "the window opened without a profile"
  close_window "$BOX"
  if wait_gone "$NOPROFILE" 10; then
    wait "$NOPROFILE"
    STATUS=$?
    [ "$STATUS" = 1 ] || fail "without a profile the program ended with status $STATUS"
  else
    fail "the program did not end after the no-profile message"
  fi
else
  fail "no message without HOME and USERPROFILE"
fi
[ -z "$(ls -A "$T/cwd")" ] || fail "without a profile the program made files where it was started: $(ls -A "$T/cwd")"

if [ "$FAILED" = 0 ]; then
  echo "PASS: a tampered folder loses nothing and stops nothing"
else
  for log in "$T"/*.log "$T"/*.err; do [ -s "$log" ] && { echo "---- ${log##*/}"; tail -20 "$log"; }; done
fi
exit "$FAILED"
