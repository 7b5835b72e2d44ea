#!/usr/bin/env bash
# The real program on a virtual X display: its caption, the one-instance
# rule (a second start gives up after about 2 s; a killed first instance
# does not block the next), archive saves and the print preview driven from
# the keyboard, and what closing the window leaves behind.
# Needs PACEMARK_BUILD (the build folder); Xvfb, xdotool and python3.
set -u

BUILD=${PACEMARK_BUILD:?PACEMARK_BUILD must name the build folder}
PROGRAM=$(readlink -f "$BUILD/pacemark")
SAMPLE=$BUILD/make-sample-day
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$PROGRAM" ] && [ -x "$SAMPLE" ] || { echo "FAIL: build pacemark and make-sample-day first"; exit 1; }

# The shared set-up, and the helpers that find and close the program's
# windows on a private display.
# shellcheck source=x11.sh
. "$(dirname "${BASH_SOURCE[0]}")/x11.sh"
pm_window_test_setup
# A private home, run folder and display: nothing of the user's is touched.
pm_private_home "$T/run" || { echo "FAIL: the private home"; exit 1; }
# No print service: the machine's printers are none of this test's business,
# and the preview's title names the printer (none here).
export CUPS_SERVER=$T/no-cupsd.sock
PREVIEW_TITLE="Print Preview - no printer, Letter"
WORK=$HOME/QuillrockData/Pacemark
"$SAMPLE" "$WORK" || { echo "FAIL: make-sample-day"; exit 1; }
"$SAMPLE" --text "$T/expected.txt" || { echo "FAIL: make-sample-day --text"; exit 1; }
start_xvfb "$T" || exit 1

# Saves the checked reports as archive $2 from the keyboard of process $1's
# window $3: Alt+A opens "Archive", S picks "Save", the name goes into the
# input box and Enter confirms. False when the box or the file never shows.
save_archive_by_keys() {
  local box
  xdotool windowfocus --sync "$3" 2>/dev/null
  xdotool key alt+a
  sleep 0.3
  xdotool key s
  box=$(wait_window "$1" "Save File" 10) || return 1
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool type --delay 10 "$2"
  xdotool key Return
  for _ in $(seq 100); do
    [ -e "$WORK/Archive/$2" ] && [ -z "$(windows_named "$1" "Save File")" ] && return 0
    sleep 0.1
  done
  return 1
}

CAPTION="$PROGRAM        Build :  1468363032"
MESSAGE_TITLE="Pacemark"

# ---- first start: the exact caption; the default settings are written at once
"$PROGRAM" >"$T/first.log" 2>&1 &
FIRST=$!
PIDS+=("$FIRST")
MAIN=$(wait_window "$FIRST" "$CAPTION" 30) || fail "no window with the caption \"$CAPTION\""
if [ -n "${MAIN:-}" ]; then
  [ -z "$(windows_named "$FIRST" "$MESSAGE_TITLE")" ] || fail "the first start showed a message"
  printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n' >"$T/defaults.opt"
  cmp -s "$T/defaults.opt" "$WORK/Exec/Pacemark.OPT" || fail "the first start did not write the default settings"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$HOME/Desktop/Quillrock PACEMARK.desktop" || fail "the desktop shortcut is not valid"
  fi
  # A minimise box and no maximise box: the window manager is asked for
  # neither the maximise function (0x10) nor its button (0x40).
  if command -v xprop >/dev/null; then
    HINTS=$(xprop -id "$MAIN" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= //p')
    python3 - "$HINTS" <<'EOF' || fail "the window asks for a maximise box: _MOTIF_WM_HINTS $HINTS"
import sys
fields = [int(f, 16) for f in sys.argv[1].split(",")]
flags, functions, decorations = fields[0], fields[1], fields[2]
sys.exit(0 if flags & 3 == 3 and not functions & 0x10 and not decorations & 0x40 and functions & 0x08 else 1)
EOF
  fi
  # The window's class is the desktop entry's StartupWMClass, so a launcher
  # and its window group.
  xdotool search --classname '^pacemark$' 2>/dev/null | grep -qx "$MAIN" &&
    xdotool search --class '^pacemark$' 2>/dev/null | grep -qx "$MAIN" || fail "the window's class is not pacemark"
fi

# ---- a second start waits about 2 s, says so, and ends without a window of its own
START=$(now)
"$PROGRAM" >"$T/second.log" 2>&1 &
SECOND=$!
PIDS+=("$SECOND")
if BOX=$(wait_window "$SECOND" "$MESSAGE_TITLE" 15); then
  WAITED=$(elapsed "$START" "$(now)")
  echo "second start: message after ${WAITED} s"
  python3 -c "import sys; sys.exit(0 if 1.8 <= float(sys.argv[1]) <= 8 else 1)" "$WAITED" ||
    fail "the second start's message came after ${WAITED} s, not about 2 s"
  [ -z "$(windows_named "$SECOND" "$CAPTION")" ] || fail "the second start opened a main window"
  import -window root "$BUILD/test_window_second.png" 2>/dev/null
  close_window "$BOX"
  if wait_gone "$SECOND" 10; then
    wait "$SECOND"
    STATUS=$?
    [ "$STATUS" = 0 ] || fail "the second start ended with status $STATUS"
  else
    fail "the second start did not end after its message"
  fi
else
  fail "the second start showed no \"$MESSAGE_TITLE\" message"
fi
kill -0 "$FIRST" 2>/dev/null || fail "the first instance ended"

# ---- a killed instance does not block the next start
kill -9 "$FIRST"
wait "$FIRST" 2>/dev/null
START=$(now)
"$PROGRAM" >"$T/third.log" 2>&1 &
THIRD=$!
PIDS+=("$THIRD")
if MAIN=$(wait_window "$THIRD" "$CAPTION" 30); then
  echo "start after a killed instance: window after $(elapsed "$START" "$(now)") s"
  [ -z "$(windows_named "$THIRD" "$MESSAGE_TITLE")" ] || fail "the start after a killed instance showed a message"
  sleep 0.5
  import -window root "$BUILD/test_window.png" 2>/dev/null || echo "note: no screenshot taken"

  # ---- the keyboard on the real display: menu mnemonics, the input box, Clear ALL.
  # The standard marks check every listed report but the X ones; B is not listed.
  if save_archive_by_keys "$THIRD" checked.arc "$MAIN"; then
    python3 - "$T/expected.txt" "$WORK/Archive/checked.arc" <<'EOF' || fail "the archive saved from the keyboard is not the checked reports"
import sys
def names(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    out = []
    for l in lines:
        for mark in (b"\x0c@", b"\x02@"):
            if mark in l:
                out.append(l.split(mark, 1)[1].split(b" ")[0])
                break
    return out
day, saved = names(sys.argv[1]), names(sys.argv[2])
want = {n for n in day if n[:1] in (b"A", b"E")}
if not want or set(saved) != want or len(saved) != len(want):
    print(f"archive holds {len(saved)} reports, expected the {len(want)} A and E reports")
    sys.exit(1)
EOF
  else
    fail "Alt+A, S and a name did not save an archive"
  fi
  # ---- Alt+V opens the preview of the checked reports; it keeps its print
  # file while it is open and leaves none behind
  xdotool windowfocus --sync "$MAIN" 2>/dev/null
  xdotool key alt+v
  if PREVIEW=$(wait_window "$THIRD" "$PREVIEW_TITLE" 30); then
    [ -e "$WORK/Pacemark.PRN" ] || fail "the open preview has no print file"
    sleep 0.5
    import -window root "$BUILD/test_window_preview.png" 2>/dev/null
    # Ctrl+S saves the PDF: the file dialog takes a path and Enter.
    xdotool windowfocus --sync "$PREVIEW" 2>/dev/null
    xdotool key ctrl+s
    if ASK=$(wait_window "$THIRD" "Save PDF" 15); then
      xdotool windowfocus --sync "$ASK" 2>/dev/null
      xdotool key ctrl+a
      xdotool type --delay 5 "$T/keyboard.pdf"
      xdotool key Return
      for _ in $(seq 100); do [ -s "$T/keyboard.pdf" ] && [ -z "$(windows_named "$THIRD" "Save PDF")" ] && break; sleep 0.1; done
      [ -s "$T/keyboard.pdf" ] || fail "Ctrl+S in the preview saved no PDF"
      if command -v pdfinfo >/dev/null && [ -s "$T/keyboard.pdf" ]; then
        # Written out once the painting ends.
        for _ in $(seq 50); do pdfinfo "$T/keyboard.pdf" 2>/dev/null | grep -Eq '^Pages: +[1-9]' && break; sleep 0.1; done
        pdfinfo "$T/keyboard.pdf" 2>/dev/null | grep -Eq '^Pages: +[1-9]' || fail "the PDF saved by Ctrl+S has no pages"
      fi
    else
      fail "Ctrl+S in the preview opened no Save PDF dialog"
    fi
    close_window "$PREVIEW"
    for _ in $(seq 100); do [ -z "$(windows_named "$THIRD" "$PREVIEW_TITLE")" ] && break; sleep 0.1; done
    [ -z "$(windows_named "$THIRD" "$PREVIEW_TITLE")" ] || fail "the preview did not close"
    [ -z "$(find "$WORK" -maxdepth 1 -iname 'Pacemark.PRN' -o -maxdepth 1 -iname 'Pacemark.PCL')" ] ||
      fail "the preview left a print file behind"
    [ -z "$(windows_named "$THIRD" "$MESSAGE_TITLE")" ] || fail "the preview showed a message"
  else
    fail "Alt+V opened no preview"
  fi

  xdotool windowfocus --sync "$MAIN" 2>/dev/null
  xdotool key alt+r
  if save_archive_by_keys "$THIRD" none.arc "$MAIN"; then
    [ ! -s "$WORK/Archive/none.arc" ] || fail "after Alt+R (Clear ALL) the archive is not empty"
  else
    fail "the second archive save from the keyboard did not happen"
  fi

  # ---- closing the window folds the reports back and writes the settings
  close_window "$MAIN"
  if wait_gone "$THIRD" 20; then
    wait "$THIRD"
    STATUS=$?
    [ "$STATUS" = 0 ] || fail "the program ended with status $STATUS"
  else
    import -window root "$BUILD/test_window_close.png" 2>/dev/null
    fail "the program did not end when its window closed"
  fi
  # Read back once, the groups gained the "G" every start appends.
  printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZG\r\n27\r\n' >"$T/closed.opt"
  cmp -s "$T/closed.opt" "$WORK/Exec/Pacemark.OPT" || fail "the settings written at close are not as expected"
  python3 - "$T/expected.txt" "$WORK" <<'EOF' || fail "the re-joined Pacemark.TXT is not the day's reports"
import os, sys
expected_file, work = sys.argv[1], sys.argv[2]
def lines(path):
    with open(path, "rb") as f:
        data = f.read()
    out = data.split(b"\r\n")
    # Padding of the last block and the final line end are not report lines.
    while out and not out[-1].strip(b" \x00\x1a"):
        out.pop()
    return out
def marker(line):
    if b"\x0c" not in line and b"\x02" not in line or b"@" not in line:
        return None
    name = line.split(b"@", 1)[1].split(b" ")[0]
    return name if name and all(c > 32 for c in name) else None
want = lines(expected_file)
first = next(i for i, l in enumerate(want) if marker(l))
want = want[first:]
got = lines(os.path.join(work, "Pacemark.TXT"))
if got != want:
    print(f"re-joined text: {len(got)} lines, expected {len(want)}")
    sys.exit(1)
names = [marker(l) for l in want if marker(l)]
left = [n for n in names if os.path.exists(os.path.join(work, n.decode("cp437")))]
left += [n for n in names if os.path.exists(os.path.join(work, (n[:2] + b"~" + n[3:]).decode("cp437")))]
if left:
    print("report or twin files left behind:", left[:5])
    sys.exit(1)
print(f"re-joined text: {len(names)} reports, {len(got)} lines")
EOF
else
  fail "the start after a killed instance opened no window"
fi

# ---- Ctrl+Q on the real keyboard closes the window with the close sequence
"$PROGRAM" >"$T/fourth.log" 2>&1 &
FOURTH=$!
PIDS+=("$FOURTH")
if MAIN=$(wait_window "$FOURTH" "$CAPTION" 30); then
  sleep 0.3
  xdotool windowfocus --sync "$MAIN" 2>/dev/null
  # Enter on the focused OK of Options: Alt+O opens it, Tab walks from the
  # track list past the types, the arrows and the two buttons to OK, and
  # Enter applies it (the settings written at close show it: the groups
  # become the table's letters).
  xdotool key alt+o
  if OPTIONS=$(wait_window "$FOURTH" "Options" 15); then
    xdotool windowfocus --sync "$OPTIONS" 2>/dev/null
    xdotool key Tab Tab Tab Tab Tab
    xdotool key Return
    for _ in $(seq 50); do [ -z "$(windows_named "$FOURTH" "Options")" ] && break; sleep 0.1; done
    [ -z "$(windows_named "$FOURTH" "Options")" ] || fail "Enter on the focused OK left Options open"
  else
    fail "Alt+O opened no Options dialog"
  fi
  xdotool windowfocus --sync "$MAIN" 2>/dev/null
  xdotool key ctrl+q
  if wait_gone "$FOURTH" 20; then
    wait "$FOURTH"
    STATUS=$?
    [ "$STATUS" = 0 ] || fail "after Ctrl+Q the program ended with status $STATUS"
    # The close sequence wrote the settings: the groups as Options' OK set them.
    printf '0000\r\nAXE\r\nABCDEFGHIJKLMNOPQRSTUVWXY\r\n27\r\n' >"$T/ctrlq.opt"
    cmp -s "$T/ctrlq.opt" "$WORK/Exec/Pacemark.OPT" ||
      fail "Ctrl+Q did not run the close sequence, or Enter did not press Options' OK: $(head -3 "$WORK/Exec/Pacemark.OPT" | tr '\r\n' '  ')"
  else
    fail "Ctrl+Q did not close the window"
  fi
else
  fail "the fourth start opened no window"
fi

if [ "$FAILED" = 0 ]; then
  echo "PASS: window, caption, one instance, close"
else
  for log in "$T"/*.log; do [ -s "$log" ] && { echo "---- ${log##*/}"; tail -20 "$log"; }; done
fi
exit "$FAILED"
