#!/usr/bin/env bash
# The real program as a screen reader meets it: on a virtual display with an
# accessibility bus of its own (a private session bus, the bus launcher and
# the registry), read with the screen readers' Python bindings. It lists the
# window's controls by name, turns a report's mark over through the item's
# toggle action and sees its checked state change, and reads the report text;
# then F6 and Ctrl+End on the keyboard scroll that report to its foot.
# Needs PACEMARK_BUILD (the build folder); Xvfb, xdotool, dbus-run-session,
# at-spi2-core and Debian's python3-pyatspi (under /usr/bin/python3, as
# another python on PATH may lack it).
set -u

BUILD=${PACEMARK_BUILD:?PACEMARK_BUILD must name the build folder}
PROGRAM=$(readlink -f "$BUILD/pacemark")
SAMPLE=$BUILD/make-sample-day
LAUNCHER=/usr/libexec/at-spi-bus-launcher
REGISTRY=/usr/libexec/at-spi2-registryd
for tool in Xvfb xdotool dbus-run-session python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$LAUNCHER" ] && [ -x "$REGISTRY" ] || { echo "FAIL: at-spi2-core is not installed"; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "FAIL: python3-pyatspi is not installed"; exit 1; }
[ -x "$PROGRAM" ] && [ -x "$SAMPLE" ] || { echo "FAIL: build pacemark and make-sample-day first"; exit 1; }

# shellcheck source=x11.sh
. "$(dirname "${BASH_SOURCE[0]}")/x11.sh"
pm_window_test_setup
pm_private_home "$T/run" || { echo "FAIL: the private home"; exit 1; }
export CUPS_SERVER=$T/no-cupsd.sock
export WORK=$HOME/QuillrockData/Pacemark
"$SAMPLE" "$WORK" >/dev/null || { echo "FAIL: make-sample-day"; exit 1; }
start_xvfb "$T" || exit 1
export PROGRAM LAUNCHER REGISTRY T

# Inside the private session bus: the accessibility bus, the registry, the
# program, then the reader. Every process it starts it ends.
cat >"$T/inside.sh" <<'INSIDE'
set -u
"$LAUNCHER" --launch-immediately >"$T/launcher.log" 2>&1 &
launcher=$!
"$REGISTRY" >"$T/registry.log" 2>&1 &
registry=$!
sleep 0.5
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$PROGRAM" >"$T/program.log" 2>&1 &
program=$!
/usr/bin/python3 "$T/reader.py"
status=$?
kill "$program" 2>/dev/null
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -9 "$program" 2>/dev/null
kill "$registry" "$launcher" 2>/dev/null
wait 2>/dev/null
exit "$status"
INSIDE

cat >"$T/reader.py" <<'READER'
import os, sys, time
import pyatspi

def fail(text):
    print("FAIL:", text)
    sys.exit(1)

def fresh(acc):
    # The bindings keep what they read; the state is asked for anew.
    try:
        acc.clearCache()
    except Exception:
        pass
    return acc

def states(acc):
    return {pyatspi.stateToString(s) for s in fresh(acc).getState().getStates()}

def find_app():
    deadline = time.time() + 30
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "pacemark":
                for j in range(app.childCount):
                    frame = app.getChildAtIndex(j)
                    if frame is not None and "Build :" in (frame.name or ""):
                        return app
        time.sleep(0.3)
    return None

app = find_app()
if app is None:
    fail("no application \"pacemark\" with its main window on the accessibility bus")

# Every control below the main window, by role and name (the lists' items
# apart).
controls, lists, toolkit_checkables = [], [], []
def walk(acc, depth=0):
    if acc is None or depth > 14:
        return
    role = acc.getRoleName()
    if role == "check box" and acc.name == "More of the find bar":
        toolkit_checkables.append(acc)  # the toolkit's own checkable button
    if role in ("push button", "check box", "spin button", "list", "text", "label", "menu item", "menu", "scroll bar"):
        controls.append((role, acc.name or ""))
    if role == "list":
        lists.append(acc)
        return
    for i in range(acc.childCount):
        walk(acc.getChildAtIndex(i), depth + 1)
walk(app)
print("controls:", "; ".join(f"{r} \"{n}\"" for r, n in controls))
want = [("list", "Reports"), ("push button", "Check all"), ("push button", "Clear all"), ("push button", "Print"),
        ("push button", "Print the schedule"), ("push button", "Schedule options"),
        ("spin button", "Change the print mode"), ("text", "Report text")]
missing = [w for w in want if w not in controls]
if missing:
    fail(f"controls not found by role and name: {missing}")
unnamed = [r for r, n in controls if not n and r in ("push button", "check box", "spin button", "list", "text", "scroll bar")]
if unnamed:
    fail(f"controls without a name: {unnamed}")

reports = next(l for l in lists if l.name == "Reports")
if reports.childCount < 2:
    fail(f"the report list has {reports.childCount} items")
item = None
for i in range(reports.childCount):
    candidate = reports.getChildAtIndex(i)
    if candidate.name and candidate.name != "empty" and "checked" in states(candidate):
        item = candidate
        break
if item is None:
    fail("no checked report in the list")
# A check box, whose checked state a reader tells. Some versions of the
# toolkit's bridge carry no "checkable" state at all, not even of its own
# checkable buttons (Qt 6.4's): where it does, the items must have it.
BRIDGE_HAS_CHECKABLE = any("checkable" in states(acc) for acc in toolkit_checkables)
print("the bridge carries the checkable state:", BRIDGE_HAS_CHECKABLE)
before = states(item)
if item.getRoleName() != "check box":
    fail(f"report {item.name}: role {item.getRoleName()}, states {sorted(before)}")
checkable = lambda acc: "checkable" in states(acc) or (not BRIDGE_HAS_CHECKABLE and acc.getRoleName() == "check box")
if not checkable(item):
    fail(f"report {item.name} is not checkable: {sorted(before)}")
action = item.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
toggle = next((i for i, n in enumerate(names) if n.lower() == "toggle"), None)
if toggle is None:
    fail(f"report {item.name} has no toggle action: {names}")
selected = [reports.getChildAtIndex(i).name for i in range(reports.childCount)
            if "selected" in states(reports.getChildAtIndex(i))]

def wait_for(check):
    for _ in range(50):
        if check():
            return True
        time.sleep(0.1)
    return False

action.doAction(toggle)
if not wait_for(lambda: "checked" not in states(item)):
    fail(f"toggle left report {item.name} checked: {sorted(states(item))}")
if not checkable(item):
    fail(f"an unchecked report is not checkable: {sorted(states(item))}")
now_selected = [reports.getChildAtIndex(i).name for i in range(reports.childCount)
                if "selected" in states(reports.getChildAtIndex(i))]
if now_selected != selected:
    fail(f"toggle moved the selection: {selected} -> {now_selected}")
action.doAction(toggle)
if not wait_for(lambda: "checked" in states(item)):
    fail(f"a second toggle did not check report {item.name} again")
print(f"report {item.name}: toggled off and on through its action")

# The report on view, as the text view gives it.
view = None
def find_text(acc, depth=0):
    global view
    if acc is None or depth > 14 or view is not None:
        return
    if acc.getRoleName() == "text" and acc.name == "Report text":
        view = acc
        return
    for i in range(acc.childCount):
        find_text(acc.getChildAtIndex(i), depth + 1)
find_text(app)
text = view.queryText()
shown = text.getText(0, text.characterCount)
first = reports.getChildAtIndex(0).name
path = os.path.join(os.environ["WORK"], first)
with open(path, "rb") as f:
    lines = f.read().decode("cp437").split("\r\n")
plain = [l for l in lines[1:] if l.strip() and all(c.isprintable() for c in l)]
if not plain or not all(l in shown for l in plain[:5]):
    fail(f"the text view does not give report {first}'s text ({len(shown)} characters)")
print(f"report text: {text.characterCount} characters of {first}")

# Read from the keyboard on the real display: F6 to the report (from the
# start-up's focus, the mode arrows: the list, then the report), Ctrl+End
# to its foot; its scroll bar tells where it is.
import subprocess
def keys(*names):
    wid = subprocess.run(["xdotool", "search", "--name", "Build :"], capture_output=True, text=True).stdout.split()
    if wid:
        subprocess.run(["xdotool", "windowfocus", "--sync", wid[0]], capture_output=True)
    subprocess.run(["xdotool", "key", "--delay", "50", *names])
def scroll_bars(acc, depth=0, found=None):
    found = [] if found is None else found
    if acc is not None and depth < 4:
        for i in range(acc.childCount):
            c = acc.getChildAtIndex(i)
            if c is not None and c.getRoleName() == "scroll bar":
                found.append(c)
            scroll_bars(c, depth + 1, found)
    return found
bars = scroll_bars(view) or scroll_bars(view.parent)
bar = next((b for b in bars if b.name == "Report, up and down"), None)
if bar is None:
    fail("the text view has no vertical scroll bar")
value = bar.queryValue()
if value.maximumValue <= 0:
    fail("the report fits its view: nothing to scroll")
for _ in range(3):
    if "focused" in states(view):
        break
    keys("F6")
    time.sleep(0.3)
if "focused" not in states(view):
    fail("F6 did not bring the focus to the report")
keys("ctrl+End")
if not wait_for(lambda: value.currentValue == value.maximumValue):
    fail(f"Ctrl+End left the report at {value.currentValue} of {value.maximumValue}")
keys("ctrl+Home")
if not wait_for(lambda: value.currentValue == value.minimumValue):
    fail(f"Ctrl+Home left the report at {value.currentValue}")
keys("Escape")
if not wait_for(lambda: "focused" in states(reports)):
    fail("Escape in the report did not give the list the focus")
print(f"report read to its foot from the keyboard (scroll bar at {value.maximumValue})")
print("PASS: the reader lists the controls, toggles a mark, reads the report, and F6 and Ctrl+End scroll it")
READER

dbus-run-session -- bash "$T/inside.sh"
STATUS=$?
if [ "$STATUS" != 0 ]; then
  for log in "$T"/*.log; do [ -s "$log" ] && { echo "---- ${log##*/}"; tail -20 "$log"; }; done
fi
exit "$STATUS"
