#!/bin/bash
# Printing on driverless IPP printers, as current CUPS sets every new printer
# up (`lpadmin -m everywhere`, no vendor driver). Two simulated IPP
# Everywhere printers, one that lists PCL among its formats and one that
# does not, each behind such a queue:
# - every PCL mode reaches the PCL printer as an IPP job labelled as PCL, byte
#   for byte what `print --output` writes;
# - every PCL mode reaches the other one as a PDF of the same pages, each
#   word where the PCL printer would have put it, and says it was drawn;
# - the WIN modes and the schedule reach both as PDFs, as on any driver queue;
# - neither printer is sent a document it refuses;
# - a job a printer refuses (a raw queue on the PCL printer's address) is
#   reported failed, naming the queue, and leaves the queue free;
# - a printer that does not answer keeps its job queued, and says so.
#
# Everything runs privately: a D-Bus and an mDNS daemon of the test's own
# (the simulated printers will not start without them), the printers, and a
# CUPS scheduler; nothing of the system's is touched, and all of it stops
# and its folders go on every way out.
#
# Environment: PACEMARK_BUILD (the build folder), PACEMARK_SOURCE (the source).
set -u

BUILD=${PACEMARK_BUILD:?set PACEMARK_BUILD to the build folder}
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
CLI=$BUILD/pacemark-cli
STAMP="3 14:05:09"
# The daemons live in the system folders for programs, often not on a
# user's PATH.
export PATH=$PATH:/usr/sbin:/sbin

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for tool in "$CLI" "$BUILD/make-sample-day"; do
  [ -x "$tool" ] || { echo "FAIL: $tool is not built" >&2; exit 1; }
done
for tool in dbus-daemon avahi-daemon ippeveprinter ipptool cupsd lpadmin pdftotext python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
# The mDNS daemon the simulated printers announce themselves through makes
# its runtime folder under /run (a place built into it) and hands it to its
# own user: only root can run it, even privately. Skipped (77) for anyone
# else; the root run of the test command covers it.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the private mDNS daemon needs root for its runtime folder under /run"
  exit 77
fi
export QT_QPA_PLATFORM=offscreen

. "$SOURCE/tests/integration/cupsd.sh"

# Short: the bus's socket path must fit in a Unix socket address.
T=$(mktemp -d /tmp/pmipp.XXXXXX) || exit 1
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  pm_cupsd_stop
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A port nothing listens on now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Waits up to $2 seconds for command $1 to succeed.
wait_for() {
  local i=0
  until eval "$1" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -gt $((${2:-20} * 10)) ] && return 1
    sleep 0.1
  done
}

# ---- the private bus, the mDNS daemon and the two printers
cat > "$T/bus.conf" <<EOF
<busconfig><type>custom</type><listen>unix:path=$T/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/>
<allow receive_sender="*"/></policy></busconfig>
EOF
dbus-daemon --config-file="$T/bus.conf" --nofork --nopidfile >"$T/dbus.log" 2>&1 &
PIDS+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$T/bus
wait_for "[ -S '$T/bus' ]" 10 || { echo "FAIL: the private D-Bus did not start" >&2; exit 1; }
printf '[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n[publish]\npublish-addresses=no\npublish-hinfo=no\npublish-workstation=no\n' \
  > "$T/avahi.conf"
avahi-daemon --no-drop-root --no-chroot --no-rlimits --no-proc-title -f "$T/avahi.conf" >"$T/avahi.log" 2>&1 &
PIDS+=($!)
wait_for "grep -q 'Server startup complete' '$T/avahi.log'" 10 ||
  { echo "FAIL: the private mDNS daemon did not start" >&2; cat "$T/avahi.log" >&2; exit 1; }

# start_printer NAME FORMATS: a simulated printer keeping what it accepts in
# $T/NAME; sets PORT.
start_printer() {
  local name=$1 formats=$2
  PORT=$(free_port)
  mkdir -p "$T/$name"
  ippeveprinter -p "$PORT" -f "$formats" -k -v -d "$T/$name" "$name" >"$T/$name.log" 2>&1 &
  PIDS+=($!)
  eval "PID_$name=$!"
  wait_for "ipptool -q ipp://127.0.0.1:$PORT/ipp/print get-printer-attributes.test" 20 ||
    { echo "FAIL: printer $name did not start" >&2; cat "$T/$name.log" >&2; exit 1; }
}
start_printer PclPrinter application/pdf,application/vnd.hp-pcl,image/pwg-raster
PCL_PORT=$PORT
start_printer PdfPrinter application/pdf,image/pwg-raster
PDF_PORT=$PORT

# ---- the scheduler and its queues, made as current CUPS makes them
pm_cupsd_start
started=$?
trap cleanup EXIT   # the scheduler takes its own trap: ours stops it as well
[ "$started" -eq 0 ] || exit 1
lpadmin -p pclq -E -v "ipp://127.0.0.1:$PCL_PORT/ipp/print" -m everywhere || exit 1
lpadmin -p pdfq -E -v "ipp://127.0.0.1:$PDF_PORT/ipp/print" -m everywhere || exit 1

WORK=$T/work
OUT=$T/out
mkdir -p "$WORK" "$OUT"
mkdir -m 0700 "$T/xdg" && export XDG_RUNTIME_DIR=$T/xdg
"$BUILD/make-sample-day" "$WORK" >/dev/null || { echo "FAIL: make-sample-day" >&2; exit 1; }

# The newest file printer $1 kept, once one newer than marker $2 is there.
kept_after() {
  local dir=$T/$1 marker=$2 file i=0
  while :; do
    file=$(find "$dir" -maxdepth 1 -type f -newer "$marker" -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
    [ -n "$file" ] && { echo "$file"; return 0; }
    i=$((i + 1))
    [ "$i" -gt 900 ] && return 1
    sleep 0.1
  done
}
# Waits until queue $1 holds no job: the job is done with the printer.
queue_done() { wait_for "[ -z \"\$(lpstat -o '$1')\" ]" "${2:-180}"; }

# ---- every PCL mode on the printer that takes PCL: the stream itself
for mode in 4 5 6 7; do
  expected=$OUT/mode$mode.pcl
  "$CLI" print --workdir "$WORK" --mode "$mode" --stamp "$STAMP" --output "$expected" ||
    { fail "mode $mode: print --output failed"; continue; }
  touch "$T/marker"
  sleep 0.01
  if ! "$CLI" print --workdir "$WORK" --mode "$mode" --printer pclq --stamp "$STAMP" >"$OUT/said" 2>"$OUT/err"; then
    fail "mode $mode on pclq failed: $(cat "$OUT/err")"
    continue
  fi
  grep -q '^printed on pclq as job [0-9]*$' "$OUT/said" || fail "mode $mode on pclq said: $(cat "$OUT/said")"
  kept=$(kept_after PclPrinter "$T/marker") || { fail "mode $mode: nothing reached the PCL printer"; continue; }
  case $kept in *.pcl) ;; *) fail "mode $mode: the PCL printer kept $kept, not a PCL document" ;; esac
  case $kept in *pacemark_-_20_reports*) ;; *) fail "mode $mode: the job is not named as PRINT names it: $kept" ;; esac
  if cmp -s "$expected" "$kept"; then
    pass "mode $mode: $(stat -c %s "$kept") bytes of PCL reached the PCL printer unchanged"
  else
    fail "mode $mode: the PCL printer received other bytes than print --output writes"
  fi
done
grep -qi 'Print-Job document-format="application/vnd.hp-PCL"' "$T/PclPrinter.log" ||
  fail "the PCL printer was never sent a document labelled as PCL"

# ---- every PCL mode on the printer without PCL: the pages drawn, as a PDF
for mode in 4 5 6 7; do
  touch "$T/marker"
  sleep 0.01
  if ! "$CLI" print --workdir "$WORK" --mode "$mode" --printer pdfq --stamp "$STAMP" >"$OUT/said" 2>"$OUT/err"; then
    fail "mode $mode on pdfq failed: $(cat "$OUT/err")"
    continue
  fi
  grep -q '^printed on pdfq as job [0-9]* (drawn as the PCL pages: pdfq takes no PCL)$' "$OUT/said" ||
    fail "mode $mode on pdfq said: $(cat "$OUT/said")"
  queue_done pdfq || fail "mode $mode: the job to pdfq did not finish"
  kept=$(kept_after PdfPrinter "$T/marker") || { fail "mode $mode: nothing reached the PDF printer"; continue; }
  case $kept in *.pdf) ;; *) fail "mode $mode: the PDF printer kept $kept, not a PDF" ;; esac
  pdftotext -bbox "$kept" "$OUT/kept.html" 2>/dev/null
  # Each word where the PCL printer puts it, to a device pixel of the 600 dpi canvas.
  if report=$(python3 "$SOURCE/tests/integration/pcl_pdf_check.py" "$OUT/mode$mode.pcl" "$OUT/kept.html" 600 2>&1); then
    pass "mode $mode: the PDF printer got the PCL pages drawn: $report"
  else
    fail "mode $mode: the drawn pages are not the PCL pages: $report"
  fi
done

# ---- the WIN modes and the schedule: a PDF on both, as on any driver queue
words() { pdftotext -raw "$1" - 2>/dev/null | tr -s '[:space:]' '\n' | sort; }
for queue in pclq pdfq; do
  printer=PclPrinter
  [ "$queue" = pdfq ] && printer=PdfPrinter
  for job in "--mode 2" "--mode 3" "--schedule"; do
    # shellcheck disable=SC2086  # the job's words
    "$CLI" print --workdir "$WORK" $job --stamp "$STAMP" --output "$OUT/proof.pdf" >/dev/null 2>"$OUT/err" ||
      { fail "$job: the PDF proof failed: $(cat "$OUT/err")"; continue; }
    touch "$T/marker"
    sleep 0.01
    # shellcheck disable=SC2086
    if ! "$CLI" print --workdir "$WORK" $job --printer "$queue" --stamp "$STAMP" >"$OUT/said" 2>"$OUT/err"; then
      fail "$job on $queue failed: $(cat "$OUT/err")"
      continue
    fi
    grep -q "^printed on $queue as job [0-9]*\$" "$OUT/said" || fail "$job on $queue said: $(cat "$OUT/said")"
    queue_done "$queue" || fail "$job: the job to $queue did not finish"
    kept=$(kept_after "$printer" "$T/marker") || { fail "$job: nothing reached $printer"; continue; }
    # The words, whatever order a page turned onto the printer's paper
    # reads in.
    if [ "$(words "$kept")" = "$(words "$OUT/proof.pdf")" ] && [ -n "$(words "$OUT/proof.pdf")" ]; then
      pass "$job on $queue: a PDF with the proof's text"
    else
      fail "$job on $queue: the PDF $printer kept does not read as the proof does: $(diff <(words "$OUT/proof.pdf") <(words "$kept") | head -n 4 | tr "\n" " ")"
    fi
  done
done

# Nothing so far was sent in a form a printer refuses.
for printer in PclPrinter PdfPrinter; do
  if grep -qi 'Unsupported document-format\|client-error-document-format' "$T/$printer.log"; then
    fail "$printer was sent a document it refuses: $(grep -m 1 -i 'Unsupported document-format' "$T/$printer.log")"
  else
    pass "$printer refused no document"
  fi
done

# ---- PRINT in the window (Ctrl+P) on both printers, in PCL mode 4
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -x "$BUILD/pacemark" ]; then
  . "$SOURCE/tests/integration/x11.sh"
  # x11.sh brings a fail of its own: ours counts.
  fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
  XVFB=""
  start_xvfb "$T" || exit 1
  PIDS+=("$XVFB")
  HOME_SAVED=$HOME
  export HOME=$T/home
  mkdir -p "$HOME/Desktop"
  WIN_WORK=$HOME/QuillrockData/Pacemark
  "$BUILD/make-sample-day" "$WIN_WORK" >/dev/null || exit 1
  mkdir -p "$WIN_WORK/Exec"
  printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n47\r\n' > "$WIN_WORK/Exec/Pacemark.OPT"
  # The stamp a job carries: "ID: 0000", four blanks, the weekday and the time.
  # (A PDF's text has one blank for the four.)
  stamp_of() { LC_ALL=C grep -a -o -E -m 1 'ID: 0000 +[1-7] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]' "$1" | head -n 1 | grep -o -E '[1-7] [0-9:]{8}$'; }
  # window_print QUEUE PRINTER: starts the window on QUEUE, presses Ctrl+P,
  # and prints the file PRINTER kept.
  window_print() {
    local queue=$1 printer=$2 pid w kept port=$PCL_PORT
    [ "$printer" = PdfPrinter ] && port=$PDF_PORT
    # A printer still printing the last job would keep this one waiting.
    wait_for "ipptool -tv ipp://127.0.0.1:$port/ipp/print get-printer-attributes.test | grep -q 'printer-state (enum) = idle'" 180
    printf '%s\r\n' "$queue" > "$WIN_WORK/Exec/Pacemark.PRT"
    touch "$T/marker"
    sleep 0.01
    "$BUILD/pacemark" >"$T/window.log" 2>&1 &
    pid=$!
    PIDS+=("$pid")
    w=""
    for _ in $(seq 300); do
      w=$(xdotool search --onlyvisible --pid "$pid" --name 'Build' 2>/dev/null | head -n 1)
      [ -n "$w" ] && break
      sleep 0.1
    done
    [ -n "$w" ] || { echo "the window did not open: $(cat "$T/window.log")" >&2; kill -9 "$pid"; return 1; }
    # PRINT once the start-up is over and the splash gone; a key pressed
    # while it was still up is pressed again.
    sleep 4
    for _ in 1 2 3; do
      w=$(xdotool search --onlyvisible --pid "$pid" --name 'Build' 2>/dev/null | tail -n 1)
      xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w" 2>/dev/null
      xdotool key ctrl+p
      wait_for "[ -n \"\$(find '$T/$printer' -type f -newer '$T/marker')\" ]" 20 && break
    done
    if ! kept=$(kept_after "$printer" "$T/marker"); then
      echo "the window printed nothing; it said: $(cat "$T/window.log")" >&2
      import -window root "$BUILD/test_driverless_window.png" 2>/dev/null
      tail -n 5 "$T/$printer.log" >&2
      kill -9 "$pid"
      return 1
    fi
    queue_done "$queue" 120
    xdotool key ctrl+q
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    echo "$kept"
  }
  if kept=$(window_print pclq PclPrinter); then
    stamp=$(stamp_of "$kept")
    "$CLI" print --workdir "$WIN_WORK" --mode 4 --stamp "$stamp" --output "$OUT/window.pcl" 2>/dev/null
    if [ -n "$stamp" ] && cmp -s "$OUT/window.pcl" "$kept"; then
      pass "the window's PRINT reached the PCL printer as PCL, byte for byte what print --output writes"
    else
      fail "the window's PRINT on pclq: the printer kept other bytes ($kept, stamp \"$stamp\")"
    fi
  else
    fail "the window's PRINT on pclq: nothing reached the PCL printer"
  fi
  if kept=$(window_print pdfq PdfPrinter); then
    pdftotext -bbox "$kept" "$OUT/window.html" 2>/dev/null
    stamp=$(pdftotext -raw "$kept" - 2>/dev/null | stamp_of /dev/stdin)
    "$CLI" print --workdir "$WIN_WORK" --mode 4 --stamp "$stamp" --output "$OUT/window.pcl" 2>/dev/null
    if report=$(python3 "$SOURCE/tests/integration/pcl_pdf_check.py" "$OUT/window.pcl" "$OUT/window.html" 600 2>&1); then
      pass "the window's PRINT reached the PDF printer as the PCL pages drawn: $report"
    else
      fail "the window's PRINT on pdfq: $report"
    fi
  else
    fail "the window's PRINT on pdfq: nothing reached the PDF printer"
  fi
  export HOME=$HOME_SAVED
else
  echo "note: no virtual display here; the window's PRINT is not tried"
fi

# ---- a refused job: a raw queue on the PCL printer's address sends the
# stream unlabelled, which the printer refuses.
lpadmin -p rawq -E -v "ipp://127.0.0.1:$PCL_PORT/ipp/print" || exit 1
"$CLI" print --workdir "$WORK" --mode 4 --printer rawq --stamp "$STAMP" >"$OUT/said" 2>"$OUT/err"
rc=$?
if [ "$rc" -eq 1 ] && grep -q '^pacemark-cli: Printer "rawq" did not print the job: ' "$OUT/err" && [ ! -s "$OUT/said" ]; then
  pass "a refused job is reported: $(cat "$OUT/err")"
else
  fail "a refused job: wanted exit 1 and a failure naming rawq, got exit $rc: $(cat "$OUT/said" "$OUT/err")"
fi
if queue_done rawq 10; then
  pass "the refused job holds no queue"
else
  fail "the refused job holds the queue: $(lpstat -o rawq)"
fi

# ---- a printer that does not answer: the job waits in its queue.
kill "$PID_PdfPrinter"
wait "$PID_PdfPrinter" 2>/dev/null
"$CLI" print --workdir "$WORK" --mode 4 --printer pdfq --stamp "$STAMP" >"$OUT/said" 2>"$OUT/err"
rc=$?
if [ "$rc" -eq 0 ] && grep -q '^queued on pdfq as job [0-9]* (drawn as the PCL pages: pdfq takes no PCL): the printer has not answered, the job waits in the queue$' "$OUT/said" &&
   [ -n "$(lpstat -o pdfq)" ]; then
  pass "a printer that does not answer keeps the job queued: $(cat "$OUT/said")"
else
  fail "a printer that does not answer: exit $rc, said: $(cat "$OUT/said" "$OUT/err"), queue: $(lpstat -o pdfq)"
fi
cancel -a pdfq 2>/dev/null

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all driverless printing checks passed"
