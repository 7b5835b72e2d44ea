#!/bin/bash
# The installer as a user meets it, under wine in a fresh prefix: a silent
# per-user install into the working folder's Exec folder with its links and
# uninstall entry; the program as a window program with its icon and
# version; started through the installed link's target on a sample day, its
# window prints a PCL job on a queue whose name has a letter beyond ASCII and
# the queue gets the Linux CLI's bytes; a second start says "Whoa!"; setup
# and uninstall refuse while it runs; installing again keeps the data;
# closing leaves the report text and settings as the Linux window leaves
# them; a silent uninstall takes the program, links and key and keeps the
# data. Then, as a user clicks through it: a welcome page that waits, a
# finish page whose "Run Pacemark" is checked and starts the program, the
# notice of the version installed, and the question before an older version
# replaces a newer one (silently refused with exit code 2 unless /DOWNGRADE).
#
#   installer.sh LINUX_BUILD SETUP.EXE WINDOWS_BUILD
set -u
LBUILD=$1
SETUP=$(readlink -f "$2")
WBUILD=$(readlink -f "${3:-}")
TEXTS=$WBUILD/pm-window-texts.exe
[ -f "$TEXTS" ] || { echo "FAIL: no $TEXTS (the Windows build's test tool)"; exit 1; }
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
VERSION=$(basename "$SETUP" | sed -n 's/^pacemark-\(.*\)-windows-x64-setup\.exe$/\1/p')
[ -n "$VERSION" ] || { echo "FAIL: $SETUP is not named pacemark-VERSION-windows-x64-setup.exe"; exit 1; }
WINFILE="python3 $SOURCE/tests/windows/winfile.py"
STAMP_CAPTION_BUILD="Build :  1468363032"
QUEUE="Büro"
KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pacemark'

failures=0
pass() { echo "ok: $*"; }

case "$(locale charmap 2>/dev/null)" in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
T=$(mktemp -d /tmp/pm-setup.XXXXXX)
trap 'rm -rf "$T"' EXIT  # until the whole clean-up below takes over
# A home of its own, so nothing of the user's is seen or touched.
export HOME=$T/home
mkdir -p "$HOME/Desktop"
export WINEPREFIX=$T/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_QPA_PLATFORM
. "$SOURCE/tests/windows/wine_prefix.sh"
pm_wine_prefix "$WINEPREFIX" || exit 1

. "$SOURCE/tests/integration/cupsd.sh"
pm_cupsd_start || exit 1
pm_cupsd_add_raw_queue "$QUEUE" || exit 1
lpadmin -d "$QUEUE" || exit 1
CAPTURE=$PM_CAPTURE_DIR

. "$SOURCE/tests/integration/x11.sh"
# After x11.sh, whose fail counts nothing here.
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
XVFB=""
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
  WINEPREFIX=$T/prefix wineserver -k 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null
  pm_cupsd_stop
  rm -rf "$T"
}
trap cleanup EXIT
start_xvfb "$T" || exit 1
unset QT_QPA_PLATFORM
# The wine server started before the scheduler and the display would see
# neither.
wineserver -k 2>/dev/null

win_path() { winepath -w "$1" 2>/dev/null; }
reg_value() { wine reg query "$KEY" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^  */, ""); print }'; }
# Checksums of the user's files in the working folder: everything but the
# program's own files in Exec.
data_sums() {
  (cd "$WORK" && find . -type f ! -path './Exec/*.dll' ! -path './Exec/*.EXE' ! -path './Exec/*.exe' \
    ! -path './Exec/*/*' -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

# ---- a silent install, per user
PROFILE=$(winepath -u "$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
PROFILE=${PROFILE%/}
[ -d "$PROFILE" ] || { echo "FAIL: no wine profile folder"; exit 1; }
WORK=$PROFILE/QuillrockData/Pacemark
EXEC=$WORK/Exec
if wine "$SETUP" /S >"$T/setup.log" 2>&1; then
  pass "the silent install ends with 0"
else
  fail "the silent install failed: $(cat "$T/setup.log")"
fi
for f in Pacemark.EXE pacemark-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll \
  platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll \
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll "Uninstall Pacemark.exe"; do
  [ -f "$EXEC/$f" ] || fail "the install has no Exec/$f"
done
# The profile's folders are links into the home: each link is looked for
# where the shell keeps it.
DESKTOP_LINK="$PROFILE/Desktop/Quillrock PACEMARK.lnk"
MENU_LINK="$PROFILE/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quillrock PACEMARK.lnk"
EXPECTED_TARGET=$(win_path "$EXEC/Pacemark.EXE")
for link in "$DESKTOP_LINK" "$MENU_LINK"; do
  TARGET=$($WINFILE lnk "$link" 2>&1)
  if [ "${TARGET,,}" = "${EXPECTED_TARGET,,}" ]; then
    pass "${link#"$PROFILE"/} starts $TARGET"
  else
    fail "${link#"$PROFILE"/}: the target is \"$TARGET\", not \"$EXPECTED_TARGET\""
  fi
done
TARGET=$($WINFILE lnk "$DESKTOP_LINK" 2>/dev/null)  # the program is started as the link starts it
before_key=$failures
for pair in "DisplayName=Pacemark" "DisplayVersion=$VERSION" "Publisher=Quillrock" \
  "DisplayIcon=$EXPECTED_TARGET,0" "UninstallString=\"$(win_path "$EXEC/Uninstall Pacemark.exe")\""; do
  got=$(reg_value "${pair%%=*}")
  [ "${got,,}" = "${pair#*=}" ] || [ "$got" = "${pair#*=}" ] || fail "uninstall entry: ${pair%%=*} is \"$got\", not \"${pair#*=}\""
done
size=$(reg_value EstimatedSize)
[ $((size)) -gt 1000 ] 2>/dev/null || fail "uninstall entry: EstimatedSize is \"$size\""
[ "$failures" -eq "$before_key" ] && pass "the user's Uninstall key names Pacemark $VERSION by Quillrock, its icon and size ($((size)) KB)"

# ---- window programs with the project's icon and version
# Each says what it is and whose it is: the uninstaller is no "Setup".
COPYRIGHT="Copyright (C) $(sed -n 's/^Copyright: *//p' "$SOURCE/packaging/copyright" | head -n 1)"
for f in "$EXEC/Pacemark.EXE|Pacemark" "$EXEC/pacemark-cli.exe|Pacemark command line" \
  "$SETUP|Pacemark $VERSION Setup" "$EXEC/Uninstall Pacemark.exe|Pacemark $VERSION Uninstaller"; do
  strings=$($WINFILE version "${f%%|*}" 2>&1)
  grep -qxF "FileDescription=${f#*|}" <<<"$strings" && grep -qxF "LegalCopyright=$COPYRIGHT" <<<"$strings" ||
    fail "$(basename "${f%%|*}"): not described as \"${f#*|}\" with \"$COPYRIGHT\": $strings"
done
for f in "$EXEC/Pacemark.EXE:gui" "$EXEC/pacemark-cli.exe:console" "$SETUP:gui" "$EXEC/Uninstall Pacemark.exe:gui"; do
  got=$($WINFILE pe "${f%:*}")
  [ "$got" = "${f##*:} group-icon icon manifest version" ] ||
    fail "$(basename "${f%:*}"): \"$got\", expected a ${f##*:} program with an icon, a manifest and a version"
done
out=$(wine "$TARGET" --version 2>/dev/null | tr -d '\r')
[ "$out" = "pacemark $VERSION" ] || fail "Pacemark.EXE --version printed \"$out\""
for ask in --help /?; do
  out=$(wine "$TARGET" "$ask" 2>/dev/null | tr -d '\r')
  grep -q 'It takes no arguments' <<<"$out" && grep -q '^Usage: Pacemark\.EXE ' <<<"$out" ||
    fail "Pacemark.EXE $ask printed no usage naming Pacemark.EXE: $out"
done
for f in "$EXEC/Pacemark.EXE" "$EXEC/pacemark-cli.exe"; do
  got=$($WINFILE manifest "$f" 2>&1 | tr '\n' ' ')
  [ "$got" = "execution-level=asInvoker dpi-awareness=PerMonitorV2 common-controls=6.0.0.0 supported-os=4 " ] ||
    fail "$(basename "$f"): the manifest declares \"$got\""
done
pass "Pacemark.EXE is a window program with an icon, a manifest and a version that answers --version, --help and /?"

# ---- a sample day in the working folder, in a PCL mode; the Linux window
# gets the same day
"$LBUILD/make-sample-day" "$T/day" --reports 40 || { echo "FAIL: make-sample-day"; exit 1; }
printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n47\r\n' >"$T/day/Exec/Pacemark.OPT"
cp -a "$T/day/." "$WORK/"
LHOME=$T/linux-home
LWORK=$LHOME/QuillrockData/Pacemark
mkdir -p "$LWORK" "$LHOME/Desktop"
cp -a "$T/day/." "$LWORK/"

# ---- installing again over what is there keeps the data
before=$(data_sums)
if wine "$SETUP" /S >"$T/setup2.log" 2>&1 && [ "$(data_sums)" = "$before" ] && [ -f "$EXEC/Pacemark.EXE" ]; then
  pass "installing over the installed version keeps the day and the settings"
else
  fail "installing again changed the data or failed: $(cat "$T/setup2.log")"
fi

# ---- the window through the link's target
find_caption() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
wait_caption() {
  local i w
  for i in $(seq $(($2 * 10))); do
    w=$(find_caption "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
(cd "$EXEC" && exec wine "$TARGET") >"$T/first.log" 2>&1 &
FIRST=$!
PIDS+=("$FIRST")
if MAIN=$(wait_caption "Pacemark.EXE .*$STAMP_CAPTION_BUILD" 90); then
  pass "the main window is up: \"$(xdotool getwindowname "$MAIN")\""
else
  fail "no main window from $TARGET: $(tail -n 5 "$T/first.log")"
  exit 1
fi
for _ in $(seq 100); do ls "$WORK"/A* >/dev/null 2>&1 && break; sleep 0.1; done
reports=$(find "$WORK" -maxdepth 1 -type f ! -name 'Pacemark.*' | wc -l)
[ "$reports" -gt 0 ] || fail "the window split no reports out of the day"
import -window root "$T/window.png" 2>/dev/null

# A PCL job from the keyboard, on the queue with the non-ASCII name. The
# job carries the time it was printed: the Linux CLI is given each second
# around it.
xdotool mousemove --window "$MAIN" 200 200 click 1 2>/dev/null
sleep 0.5
t0=$(date +%s)
xdotool key ctrl+p
if received=$(pm_wait_job "$CAPTURE" 1 60); then
  t1=$(date +%s)
  matched=""
  for t in $(seq $((t0 - 1)) $((t1 + 1))); do
    stamp="$(date -d "@$t" +%u) $(date -d "@$t" +%H:%M:%S)"
    rm -rf "$T/cli" && cp -a "$T/day" "$T/cli"
    "$LBUILD/pacemark-cli" print --workdir "$T/cli" --mode 4 --stamp "$stamp" --output "$T/linux.pcl" \
      >/dev/null 2>&1 || continue
    cmp -s "$T/linux.pcl" "$received" && { matched=$stamp; break; }
  done
  if [ -n "$matched" ]; then
    pass "the window's PCL job on \"$QUEUE\": $(stat -c %s "$received") bytes, the Linux CLI's (stamp $matched)"
  else
    fail "the window's PCL job on \"$QUEUE\" is not the Linux CLI's bytes ($(stat -c %s "$received") bytes)"
  fi
else
  fail "no PCL job from the window reached \"$QUEUE\""
fi

# ---- a second start: "Whoa!", and it ends
wine "$TARGET" >"$T/second.log" 2>&1 &
SECOND=$!
PIDS+=("$SECOND")
if BOX=$(wait_caption '^Pacemark$' 60); then
  pass "a second start shows its message"
  xdotool mousemove --window "$BOX" 20 20 click 1 2>/dev/null
  xdotool key Return
  wait_gone "$SECOND" 30 || fail "the second start did not end after its message"
else
  fail "a second start showed no message"
fi

# ---- setup and uninstall refuse while the program runs
sums=$(cd "$EXEC" && sha256sum Pacemark.EXE Qt6Core.dll)
wine "$SETUP" /S >/dev/null 2>&1
rc=$?
[ "$rc" -ne 0 ] || fail "the setup ran while Pacemark runs"
wine "$EXEC/Uninstall Pacemark.exe" /S "_?=$(win_path "$EXEC")" >/dev/null 2>&1
urc=$?
[ "$urc" -ne 0 ] || fail "the uninstaller ran while Pacemark runs"
if [ "$(cd "$EXEC" && sha256sum Pacemark.EXE Qt6Core.dll 2>/dev/null)" = "$sums" ] && [ -n "$(reg_value DisplayName)" ]; then
  pass "setup (exit $rc) and uninstall (exit $urc) refuse while Pacemark runs, and change nothing"
else
  fail "setup or uninstall changed the program while it runs"
fi

# ---- closing: the report text and the settings as the Linux window leaves them
close_window "$MAIN"
wait_gone "$FIRST" 60 || fail "the window did not close"

(
  export HOME=$LHOME XDG_RUNTIME_DIR=$T/linux-run QT_QPA_PLATFORM=xcb
  unset USERPROFILE
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  PROGRAM=$(readlink -f "$LBUILD/pacemark")
  "$PROGRAM" >"$T/linux.log" 2>&1 &
  pid=$!
  w=$(wait_window "$pid" "$PROGRAM        $STAMP_CAPTION_BUILD" 60) || { echo "the Linux window did not open" >&2; kill "$pid"; exit 1; }
  xdotool mousemove --window "$w" 200 200 click 1
  sleep 0.5
  xdotool key ctrl+p
  pm_wait_job "$CAPTURE" 2 60 >/dev/null || echo "the Linux window printed nothing" >&2
  close_window "$w"
  wait_gone "$pid" 60 || { kill -9 "$pid"; exit 1; }
) || fail "the Linux window's run for comparison failed: $(tail -n 5 "$T/linux.log")"
for f in Pacemark.TXT Exec/Pacemark.OPT; do
  if [ -f "$WORK/$f" ] && cmp -s "$WORK/$f" "$LWORK/$f"; then
    pass "$f after closing is the Linux window's ($(stat -c %s "$WORK/$f") bytes)"
  else
    fail "$f after closing differs from the Linux window's ($(cmp "$WORK/$f" "$LWORK/$f" 2>&1))"
  fi
done

# ---- a silent uninstall: the program, links and key go, the data stays
before=$(data_sums)
wine "$EXEC/Uninstall Pacemark.exe" /S >"$T/uninstall.log" 2>&1 || fail "the uninstaller failed: $(cat "$T/uninstall.log")"
# It runs from a copy of itself, so it is waited for by what it does.
for _ in $(seq 300); do
  [ ! -e "$EXEC/Pacemark.EXE" ] && [ ! -e "$EXEC/Uninstall Pacemark.exe" ] && [ -z "$(reg_value DisplayName)" ] && break
  sleep 0.2
done
left=$(cd "$EXEC" && find . \( -name '*.dll' -o -name '*.EXE' -o -name '*.exe' -o -type d ! -name . \) | head -n 5)
[ -z "$left" ] || fail "the uninstall left program files: $left"
if [ -e "$DESKTOP_LINK" ] || [ -e "$MENU_LINK" ]; then fail "the uninstall left a link"; fi
[ -z "$(reg_value DisplayName)" ] || fail "the uninstall left its key"
if [ "$(data_sums)" = "$before" ] && [ -f "$WORK/Pacemark.TXT" ] && [ -f "$EXEC/Pacemark.OPT" ] &&
  [ -f "$WORK/Data/Pacemark.DAT" ]; then
  pass "the uninstall keeps the report text, reports, archives, data file and settings ($(data_sums | wc -l) files)"
else
  fail "the uninstall changed the user's files"
fi

# ---- the setup's pages, as a user clicks through them
TITLE="Pacemark $VERSION Setup"
texts() { wine "$TEXTS" "$TITLE" 2>/dev/null | tr -d '\r'; }
press() { wine "$TEXTS" "$TITLE" --press "$1" >/dev/null 2>&1; }
# Waits up to $1 s for the setup's window to show the text $2.
wait_text() {
  local i
  for i in $(seq $(($1 * 2))); do
    texts | grep -qF -- "$2" && return 0
    sleep 0.5
  done
  return 1
}
start_setup() {
  wine "$SETUP" >"$T/pages.log" 2>&1 &
  SETUP_PID=$!
  PIDS+=("$SETUP_PID")
}
setup_status() { wait "$SETUP_PID"; }

start_setup
if wait_text 60 "Welcome to Pacemark $VERSION"; then
  sleep 2
  if [ -e "$EXEC/Pacemark.EXE" ]; then
    fail "the setup installed before its welcome page was answered"
  elif texts | grep -q "is installed"; then
    fail "the welcome page names an installed version where there is none: $(texts)"
  else
    pass "the setup opens on a welcome page that waits"
  fi
  press Install
  if wait_text 120 "Pacemark $VERSION is installed"; then
    if texts | grep -qxF "$(printf 'Button\t1\tRun Pacemark')"; then
      pass "the finish page offers \"Run Pacemark\", checked"
    else
      fail "the finish page has no checked \"Run Pacemark\": $(texts)"
    fi
    press Finish
    setup_status || fail "the setup through its pages ended with $?"
    if MAIN=$(wait_caption "Pacemark.EXE .*$STAMP_CAPTION_BUILD" 90); then
      pass "Finish with \"Run Pacemark\" starts Pacemark"
      close_window "$MAIN"
      for _ in $(seq 300); do [ -z "$(find_caption "$STAMP_CAPTION_BUILD")" ] && break; sleep 0.2; done
    else
      fail "Finish with \"Run Pacemark\" started no Pacemark"
    fi
  else
    fail "no finish page: $(texts)"
  fi
else
  fail "the setup showed no welcome page: $(cat "$T/pages.log")"
fi
[ "$(reg_value DisplayVersion)" = "$VERSION" ] || fail "the install through the pages registered no $VERSION"
# Give the program time to be gone before the next setup asks for its mutex.
sleep 2

start_setup
if wait_text 60 "Pacemark $VERSION is installed already"; then
  pass "the welcome page says that Pacemark $VERSION is installed already"
else
  fail "the welcome page does not say what is installed: $(texts)"
fi
press Cancel
setup_status
rc=$?
[ "$rc" -ne 0 ] || fail "a cancelled setup ended with 0"

# A newer version installed (as its uninstall entry says): a silent setup
# refuses with 2 and changes nothing; the question is asked and No refuses;
# /DOWNGRADE replaces it.
wine reg add "$KEY" /v DisplayVersion /d 99.0.0 /f >/dev/null 2>&1
sums=$(cd "$EXEC" && sha256sum Pacemark.EXE "Uninstall Pacemark.exe")
wine "$SETUP" /S >/dev/null 2>&1
rc=$?
if [ "$rc" -eq 2 ] && [ "$(reg_value DisplayVersion)" = 99.0.0 ] &&
  [ "$(cd "$EXEC" && sha256sum Pacemark.EXE "Uninstall Pacemark.exe")" = "$sums" ]; then
  pass "a silent setup over the newer 99.0.0 refuses with exit code 2 and changes nothing"
else
  fail "a silent setup over the newer 99.0.0 ended with $rc (version now \"$(reg_value DisplayVersion)\")"
fi
start_setup
if wait_text 60 "Pacemark 99.0.0 is installed, a newer version than this setup's $VERSION"; then
  press No
  setup_status
  rc=$?
  [ "$rc" -eq 2 ] && [ "$(reg_value DisplayVersion)" = 99.0.0 ] &&
    pass "over the newer 99.0.0 the setup asks first, and No refuses (exit code 2)" ||
    fail "No to the downgrade question ended with $rc (version now \"$(reg_value DisplayVersion)\")"
else
  fail "the setup did not ask before replacing the newer 99.0.0: $(texts)"
  kill "$SETUP_PID" 2>/dev/null
fi
if wine "$SETUP" /S /DOWNGRADE >/dev/null 2>&1 && [ "$(reg_value DisplayVersion)" = "$VERSION" ]; then
  pass "a silent setup with /DOWNGRADE replaces the newer version"
else
  fail "/S /DOWNGRADE did not install $VERSION over 99.0.0"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "the installer installs, runs and uninstalls as it should"
