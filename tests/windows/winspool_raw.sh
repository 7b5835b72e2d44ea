#!/bin/bash
# Printing from the Windows CLI under wine into a private CUPS queue: in each
# PCL mode the raw job through wine's spooler reaches the queue's listener
# byte for byte as the Linux CLI writes the PCL file, also on a queue whose
# name has a letter outside ASCII; a queue that is not there is reported with
# its name; and driver printing through the GDI canvas delivers a document to
# the queue.
#
#   winspool_raw.sh LINUX_BUILD WINDOWS_BUILD   (wine prefix in PACEMARK_WINEPREFIX)
set -u
LBUILD=$1
WBUILD=$2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
LCLI=$LBUILD/pacemark-cli
WCLI=$WBUILD/pacemark-cli.exe
RUN="bash $SOURCE/scripts/wine-run.sh"
export WINEPREFIX=${PACEMARK_WINEPREFIX:-$WBUILD/wineprefix} WINEDEBUG=-all LC_ALL=C.UTF-8
STAMP="3 14:05:09"
QUEUE=winq
WIDE_QUEUE="Büro"   # UTF-8 here; UTF-16 to the spooler

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

. "$SOURCE/tests/integration/cupsd.sh"
pm_cupsd_start || exit 1
pm_cupsd_add_raw_queue "$WIDE_QUEUE" || exit 1
WIDE_CAPTURE=$PM_CAPTURE_DIR
pm_cupsd_add_raw_queue "$QUEUE" || exit 1
CAPTURE=$PM_CAPTURE_DIR
# The wine server started before this scheduler would not see it.
wineserver -k 2>/dev/null || true

WORK=$PM_CUPSD_DIR/work
OUT=$PM_CUPSD_DIR/out
mkdir -p "$WORK" "$OUT"
"$LBUILD/make-sample-day" "$WORK" --reports 40 || { echo "FAIL: make-sample-day" >&2; exit 1; }
WWORK=$($RUN winepath -w "$WORK" 2>/dev/null)

job=0
for mode in 4 5 6 7; do
  expected=$OUT/mode$mode.pcl
  if ! "$LCLI" print --workdir "$WORK" --mode "$mode" --stamp "$STAMP" --output "$expected" 2>"$OUT/err"; then
    fail "mode $mode: the Linux print --output failed: $(cat "$OUT/err")"
    continue
  fi
  if ! $RUN "$WCLI" print --workdir "$WWORK" --mode "$mode" --printer "$QUEUE" --stamp "$STAMP" >"$OUT/out" 2>"$OUT/err"; then
    fail "mode $mode: the Windows print to $QUEUE failed: $(cat "$OUT/err")"
    continue
  fi
  job=$((job + 1))
  grep -q "^printed on $QUEUE as job [1-9]" "$OUT/out" ||
    fail "mode $mode: the job's number is not told: $(cat "$OUT/out")"
  received=$(pm_wait_job "$CAPTURE" "$job") || { fail "mode $mode: nothing reached the queue"; continue; }
  if cmp -s "$expected" "$received"; then
    pass "mode $mode: $(stat -c %s "$received") bytes through wine's spooler, as the Linux CLI writes them"
  else
    fail "mode $mode: the queue received other bytes ($(cmp "$expected" "$received" 2>&1))"
  fi
done

# A queue named with a letter outside ASCII: found in the spooler's list,
# opened, and given the same bytes (and told back by its name).
expected=$OUT/mode4.pcl
if $RUN "$WCLI" print --workdir "$WWORK" --mode 4 --printer "$WIDE_QUEUE" --stamp "$STAMP" >"$OUT/out" 2>"$OUT/err"; then
  grep -q "^printed on $WIDE_QUEUE as job [1-9]" "$OUT/out" ||
    fail "$WIDE_QUEUE: the queue and the job are not told: $(cat "$OUT/out")"
  if ! received=$(pm_wait_job "$WIDE_CAPTURE" 1); then
    fail "$WIDE_QUEUE: nothing reached the queue"
  elif cmp -s "$expected" "$received"; then
    pass "$WIDE_QUEUE: $(stat -c %s "$received") bytes through wine's spooler, as the Linux CLI writes them"
  else
    fail "$WIDE_QUEUE: the queue received other bytes ($(cmp "$expected" "$received" 2>&1))"
  fi
else
  fail "$WIDE_QUEUE: the Windows print failed: $(cat "$OUT/err")"
fi

# A printer that is not there: exit 1 and its name, as on Linux.
if $RUN "$WCLI" print --workdir "$WWORK" --mode 4 --printer nosuchq --stamp "$STAMP" >"$OUT/out" 2>"$OUT/err"; then
  fail "printing to a missing printer succeeded"
elif grep -q 'nosuchq' "$OUT/err"; then
  pass "a missing printer is named: $(head -n 1 "$OUT/err")"
else
  fail "a missing printer is not named: $(cat "$OUT/err")"
fi

# A queue that refuses jobs: the spooler's failure is told with the queue's
# name and the exit status is 1, as on Linux.
if cupsreject "$QUEUE" 2>/dev/null; then
  if $RUN "$WCLI" print --workdir "$WWORK" --mode 4 --printer "$QUEUE" --stamp "$STAMP" >"$OUT/out" 2>"$OUT/err"; then
    fail "printing to a queue that refuses jobs succeeded"
  elif grep -q "Printer \"$QUEUE\"" "$OUT/err"; then
    pass "a refused job is told: $(head -n 1 "$OUT/err")"
  else
    fail "a refused job is not told with the queue's name: $(cat "$OUT/err")"
  fi
  cupsaccept "$QUEUE"
fi

# A PCL mode on a printer that takes no PCL (a v4 or class driver; forced
# here, as wine's drivers are all of the classic kind): the PCL pages are
# drawn through the GDI canvas, which wine's driver turns into PostScript,
# and the job says so.
if PACEMARK_TEST_PRINTER_KIND=windows-xps $RUN "$WCLI" print --workdir "$WWORK" --mode 6 --printer "$WIDE_QUEUE" \
     --stamp "$STAMP" >"$OUT/out" 2>"$OUT/err"; then
  grep -q "^printed on $WIDE_QUEUE\( as job [1-9][0-9]*\)\? (drawn as the PCL pages: $WIDE_QUEUE takes no PCL)$" "$OUT/out" ||
    fail "the drawn PCL job is not told as drawn: $(cat "$OUT/out")"
  if received=$(pm_wait_job "$WIDE_CAPTURE" 2 60) && head -c 4 "$received" | grep -q '%!PS' &&
     [ "$(grep -c '^%%Page:' "$received")" -ge 1 ]; then
    pass "the PCL pages drawn through the GDI canvas: $(grep -c '^%%Page:' "$received") page(s) of PostScript"
  else
    fail "the drawn PCL job: no document reached the queue"
  fi
else
  fail "the drawn PCL job failed: $(cat "$OUT/err")"
fi

# Driver printing (the GDI canvas, its device context opened by the wide
# name): wine's printer driver turns the pages into PostScript for the queue.
if $RUN "$WCLI" print --workdir "$WWORK" --mode 0 --printer "$WIDE_QUEUE" --stamp "$STAMP" >"$OUT/out" 2>"$OUT/err"; then
  if received=$(pm_wait_job "$WIDE_CAPTURE" 3 60) && head -c 4 "$received" | grep -q '%!PS' &&
     [ "$(grep -c '^%%Page:' "$received")" -ge 1 ]; then
    pass "driver printing on $WIDE_QUEUE: $(grep -c '^%%Page:' "$received") page(s) of PostScript reached the queue"
  else
    fail "driver printing on $WIDE_QUEUE: no document reached the queue"
  fi
else
  fail "driver printing on $WIDE_QUEUE failed: $(cat "$OUT/err")"
fi
# Driver printing (the GDI canvas): wine's printer driver turns the pages
# into PostScript for the queue.
if $RUN "$WCLI" print --workdir "$WWORK" --mode 0 --printer "$QUEUE" --stamp "$STAMP" >"$OUT/out" 2>"$OUT/err"; then
  job=$((job + 1))
  if received=$(pm_wait_job "$CAPTURE" "$job" 60) && head -c 4 "$received" | grep -q '%!PS' &&
     [ "$(grep -c '^%%Page:' "$received")" -ge 1 ]; then
    pass "driver printing: $(grep -c '^%%Page:' "$received") page(s) of PostScript reached the queue"
  else
    fail "driver printing: no document reached the queue"
  fi
else
  fail "driver printing failed: $(cat "$OUT/err")"
fi

wineserver -k 2>/dev/null || true
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "wine's spooler delivers what the Linux CLI does"
