# Shared by the window tests: their set-up, a private virtual display and
# ways to find the program's windows on it. Source it; start_xvfb sets
# DISPLAY and QT_QPA_PLATFORM.

# Sets PROGRAM, CLI, SAMPLE and CHECK from BUILD and SOURCE; ends the test
# with FAIL when a tool or a program it needs is missing.
pm_window_test_programs() {
  PROGRAM=$(readlink -f "$BUILD/pacemark")
  CLI=$BUILD/pacemark-cli
  SAMPLE=$BUILD/make-sample-day
  CHECK=$SOURCE/tests/integration/day_check.py
  local tool
  for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
  done
  [ -x "$PROGRAM" ] && [ -x "$CLI" ] && [ -x "$SAMPLE" ] || { echo "FAIL: build the programs first"; exit 1; }
}

# The set-up every window test opens with: a scratch folder T, removed on
# exit with the processes listed in PIDS and the display; FAILED and fail;
# now and elapsed for timings.
pm_window_test_setup() {
  T=$(mktemp -d)
  XVFB=""
  PIDS=()
  trap pm_window_test_cleanup EXIT
  FAILED=0
}
pm_window_test_cleanup() {
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null
  rm -rf "$T"
}
fail() { echo "FAIL: $*"; FAILED=1; }
now() { date +%s.%N; }
elapsed() { python3 -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 2))" "$1" "$2"; }

# A private home (with its Desktop) and the run folders named, made with mode
# 0700; the first is XDG_RUNTIME_DIR. Nothing of the user's is touched.
pm_private_home() {
  export HOME=$T/home
  unset USERPROFILE
  mkdir -p "$HOME/Desktop" || return 1
  local d
  for d in "$@"; do mkdir -p "$d" && chmod 700 "$d" || return 1; done
  export XDG_RUNTIME_DIR=$1
}

# Starts Xvfb on a free display; sets XVFB (its pid) and DISPLAY. $1: a folder
# for its files. -noreset: a test that kills its only client must not find the
# server in the middle of its reset when it starts the next one.
start_xvfb() {
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  XVFB=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || { echo "FAIL: Xvfb did not start"; cat "$1/xvfb.log"; return 1; }
  export DISPLAY=:$(head -1 "$1/display")
  export QT_QPA_PLATFORM=xcb
}

# Visible windows of process $1 whose name is exactly $2.
windows_named() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ] && echo "$w"
  done
}

# Waits up to $3 seconds for such a window and prints its id.
wait_window() {
  local i w
  for i in $(seq $(($3 * 10))); do
    w=$(windows_named "$1" "$2" | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; false if it is still running.
wait_gone() {
  local i
  for i in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Closes window $1 the way a window manager does for its close box.
close_window() {
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
ev = XEvent()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = int(sys.argv[1])
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
EOF
}
