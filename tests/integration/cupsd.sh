# A private, hermetic CUPS scheduler for the integration tests. Source it:
#
#   . tests/integration/cupsd.sh
#   pm_cupsd_start                    # exports CUPS_SERVER; stops everything on exit
#   pm_cupsd_add_raw_queue pclq       # socket:// raw queue; sets PM_CAPTURE_DIR
#   pm_cupsd_add_driver_queue drvq    # socket:// queue with a (PDF) driver
#   pm_wait_job "$PM_CAPTURE_DIR" 1   # waits for the first job's bytes
#   pm_cupsd_add_pdf_queue pdfq       # optional: a cups-pdf queue
#
# Nothing under the system's CUPS configuration, spool or run folders is
# written. A raw queue with a file: device writes nothing in this CUPS (a raw
# job runs no filter, and the file is only opened for the last filter), so the
# raw queue prints to socket://127.0.0.1:PORT, served by a small listener that
# stores each connection's bytes as job-N.bin (written as .part, then renamed,
# so an existing job-N.bin is complete).
#
# The helper adds pm_cupsd_stop to the EXIT trap, before whatever the caller
# had set there; a caller that sets its trap afterwards calls pm_cupsd_stop
# from it.

# The scheduler and its administration tools lie in the system folders that
# an ordinary user's PATH leaves out.
for pm_sbin in /usr/local/sbin /usr/sbin /sbin; do
  case ":$PATH:" in
    *":$pm_sbin:"*) ;;
    *) [ -d "$pm_sbin" ] && PATH=$PATH:$pm_sbin ;;
  esac
done
unset pm_sbin
export PATH

PM_CUPSD_DIR=""
PM_CUPSD_LISTENERS=()

pm_log() { echo "cupsd.sh: $*" >&2; }

# Waits up to $2 seconds (default 30) for file $1 to exist.
pm_wait_file() {
  local file=$1 limit=${2:-30} i=0
  while [ ! -e "$file" ]; do
    i=$((i + 1))
    [ "$i" -gt $((limit * 20)) ] && return 1
    sleep 0.05
  done
}

# Waits for job number $2 in capture folder $1; prints its path.
pm_wait_job() {
  local file="$1/job-$2.bin"
  if ! pm_wait_file "$file" "${3:-30}"; then
    pm_log "no job $2 arrived in $1"
    [ -n "$PM_CUPSD_DIR" ] && tail -n 30 "$PM_CUPSD_DIR/log/error_log" >&2
    return 1
  fi
  echo "$file"
}

# The commands of the EXIT trap in force, if any.
pm_exit_trap() {
  local t
  t=$(trap -p EXIT)
  [ -n "$t" ] || return 0
  eval "set -- $t"  # trap -- 'COMMANDS' EXIT
  printf '%s' "$3"
}

pm_cupsd_start() {
  local sb d user_group
  for tool in cupsd lpadmin lpstat cups-config python3; do
    command -v "$tool" >/dev/null || { pm_log "$tool is not installed"; return 1; }
  done
  sb=$(cups-config --serverbin)
  # Short on purpose: the scheduler's Unix socket path must fit in 107 bytes.
  d=$(mktemp -d /tmp/pmcups.XXXXXX) || return 1
  chmod 0755 "$d"
  PM_CUPSD_DIR=$d
  # The caller's own clean-up (its temporary folder) still runs.
  local prior
  prior=$(pm_exit_trap)
  # shellcheck disable=SC2064  # the caller's clean-up is fixed now
  trap "pm_cupsd_stop; $prior" EXIT
  trap 'exit 130' INT TERM

  mkdir -p "$d/etc" "$d/spool" "$d/cache" "$d/run" "$d/log" "$d/tmp" "$d/lib/backend" "$d/capture"
  # Filters run as lp and need the temporary folder (cups-pdf jobs stop without it).
  if [ "$(id -u)" = 0 ]; then
    chown root:lp "$d/tmp" && chmod 1770 "$d/tmp"
    user_group=root
  else
    chmod 1777 "$d/tmp"
    user_group=$(id -gn)
  fi
  local x
  for x in "$sb"/*; do [ "${x##*/}" = backend ] || ln -sfn "$x" "$d/lib/"; done
  ln -sfn "$sb"/backend/* "$d/lib/backend/"

  cat > "$d/etc/cups-files.conf" <<EOF
FileDevice Yes
ServerRoot $d/etc
ServerBin $d/lib
RequestRoot $d/spool
CacheDir $d/cache
StateDir $d/run
TempDir $d/tmp
Printcap $d/run/printcap
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
SystemGroup $user_group
EOF
  cat > "$d/etc/cupsd.conf" <<EOF
LogLevel info
PageLogFormat %p|%j|%{job-name}|%{media}
Listen $d/run/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" > "$d/log/cupsd.out" 2>&1 &
  echo $! > "$d/cupsd.pid"
  export CUPS_SERVER=$d/run/cups.sock   # lp*, libcups and Qt all honour it

  # lpstat -r exits 0 even when the scheduler is not running: read its words.
  local i=0
  until lpstat -r 2>/dev/null | grep -qx 'scheduler is running'; do
    i=$((i + 1))
    if [ "$i" -gt 200 ] || ! kill -0 "$(cat "$d/cupsd.pid")" 2>/dev/null; then
      pm_log "the scheduler did not start"
      cat "$d/log/cupsd.out" "$d/log/error_log" >&2 2>/dev/null
      return 1
    fi
    sleep 0.05
  done
}

# Adds raw queue $1 printing to a fresh listener; sets PM_CAPTURE_DIR to the
# folder where the listener stores job-1.bin, job-2.bin, ...
pm_cupsd_add_raw_queue() { pm_cupsd_add_listened_queue "$1"; }

# Adds driver queue $1 (the generic PDF printer's driver, so a job arrives as
# a PDF that text can be read from) printing to a fresh listener; sets
# PM_CAPTURE_DIR as above.
pm_cupsd_add_driver_queue() {
  local ppd
  ppd=$(lpinfo -m 2>/dev/null | awk '/Generic-PDF_Printer-PDF/{print $1; exit}')
  [ -n "$ppd" ] || { pm_log "the generic PDF printer driver (cups-filters) is not installed"; return 1; }
  # lpadmin warns that drivers are deprecated: true, and nothing to act on.
  pm_cupsd_add_listened_queue "$1" -m "$ppd" 2> >(grep -v 'drivers are deprecated' >&2)
}

# Queue $1 on socket:// to a fresh listener; further arguments go to lpadmin.
pm_cupsd_add_listened_queue() {
  local name=$1 dir port_file port
  shift
  dir=$PM_CUPSD_DIR/capture/$name
  port_file=$dir.port
  mkdir -p "$dir"
  python3 - "$dir" "$port_file" <<'PY' &
import os, socket, sys
out_dir, port_file = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(8)
with open(port_file + ".part", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(port_file + ".part", port_file)
n = 0
while True:
    conn, _ = server.accept()
    n += 1
    part = os.path.join(out_dir, "job-%d.bin.part" % n)
    with open(part, "wb") as f:
        while True:
            data = conn.recv(65536)
            if not data:
                break
            f.write(data)
    conn.close()
    os.rename(part, os.path.join(out_dir, "job-%d.bin" % n))
PY
  PM_CUPSD_LISTENERS+=($!)
  pm_wait_file "$port_file" 10 || { pm_log "the listener for $name did not start"; return 1; }
  port=$(cat "$port_file")
  lpadmin -p "$name" -E -v "socket://127.0.0.1:$port" "$@" || return 1
  PM_CAPTURE_DIR=$dir
}

# Adds a cups-pdf queue $1. Its PDFs land in the job owner's ~/PDF, as the
# package's own configuration has it; they are rendered through Ghostscript,
# so check them by rendering, not by extracting text.
pm_cupsd_add_pdf_queue() {
  local name=$1 ppd
  ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_opt/{print $1; exit}')
  [ -n "$ppd" ] || { pm_log "cups-pdf is not installed"; return 1; }
  lpadmin -p "$name" -E -v cups-pdf:/ -m "$ppd" 2>/dev/null || return 1
}

pm_cupsd_stop() {
  local pid
  for pid in "${PM_CUPSD_LISTENERS[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  PM_CUPSD_LISTENERS=()
  if [ -n "$PM_CUPSD_DIR" ] && [ -f "$PM_CUPSD_DIR/cupsd.pid" ]; then
    pid=$(cat "$PM_CUPSD_DIR/cupsd.pid")
    kill "$pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  [ -n "$PM_CUPSD_DIR" ] && rm -rf "$PM_CUPSD_DIR"
  PM_CUPSD_DIR=""
}
