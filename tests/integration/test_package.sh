#!/usr/bin/env bash
# The Debian package made from the build folder, as a user's machine gets it:
# lintian accepts it, its desktop entry, software-centre metainfo and icons
# are valid, its manual pages render and name every command and option the
# programs offer, and the
# pacemark-cli it carries, run from its own /usr/bin, works a sample day
# byte for byte as the built one does.
# Needs PACEMARK_BUILD (the build folder); cpack, dpkg-deb, dpkg-shlibdeps,
# file, lintian, desktop-file-validate, appstreamcli, man, bash-completion and
# python3.
set -u

BUILD=${PACEMARK_BUILD:?PACEMARK_BUILD must name the build folder}
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian desktop-file-validate appstreamcli man python3 readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -f "$BUILD/CPackConfig.cmake" ] && [ -x "$BUILD/pacemark-cli" ] && [ -x "$BUILD/make-sample-day" ] ||
  { echo "FAIL: configure and build first"; exit 1; }

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
pass() { echo "ok: $*"; }

# ---- the package
(cd "$BUILD" && cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T/cpack") >"$T/cpack.log" 2>&1 ||
  { cat "$T/cpack.log"; echo "FAIL: cpack"; exit 1; }
DEB=$(find "$T/cpack" -maxdepth 1 -name 'pacemark_*.deb' | head -1)
[ -n "$DEB" ] || { echo "FAIL: cpack made no package"; exit 1; }

if lintian --fail-on error "$DEB" >"$T/lintian.log" 2>&1; then
  pass "lintian finds no error"
else
  cat "$T/lintian.log"
  fail "lintian"
fi
dpkg-deb -f "$DEB" Depends | grep -q 'libqt6widgets6' || fail "the dependencies were not read from the libraries"
dpkg-deb -f "$DEB" Depends | grep -q 'fonts-dejavu-core' || fail "the package does not bring the UI font"
dpkg-deb -f "$DEB" Depends | grep -q 'libdeflate' || fail "the package does not depend on the PDF pages' compressor"

ROOTFS=$T/root
dpkg-deb -x "$DEB" "$ROOTFS" || { echo "FAIL: dpkg-deb -x"; exit 1; }
USR=$ROOTFS/usr

# ---- desktop entry, software-centre metainfo and icons
APP_ID=example.pacemark.Pacemark
ENTRY=$USR/share/applications/$APP_ID.desktop
if desktop-file-validate "$ENTRY"; then pass "desktop entry is valid"; else fail "desktop-file-validate"; fi
for key in "Name=Pacemark" "Exec=pacemark" "Icon=pacemark" "StartupWMClass=pacemark"; do
  grep -qx "$key" "$ENTRY" || fail "desktop entry lacks $key"
done
grep -q '^Comment=.' "$ENTRY" && grep -q '^Categories=.' "$ENTRY" || fail "desktop entry lacks Comment or Categories"
METAINFO=$USR/share/metainfo/$APP_ID.metainfo.xml
if [ ! -f "$METAINFO" ]; then
  fail "no AppStream metainfo $APP_ID.metainfo.xml"
elif appstreamcli validate --no-net "$METAINFO" >"$T/appstream.log" 2>&1 &&
  appstreamcli validate-tree --no-net "$ROOTFS" >>"$T/appstream.log" 2>&1; then
  pass "the AppStream metainfo is valid, and so is the tree it names"
else
  cat "$T/appstream.log"
  fail "appstreamcli validate"
fi
python3 - "$METAINFO" "$APP_ID" <<'PY' || fail "the metainfo does not say what a software centre needs"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
app_id = sys.argv[2]
need = {
    "id": root.findtext("id") == app_id,
    "launchable": root.findtext("launchable[@type='desktop-id']") == app_id + ".desktop",
    "name": bool(root.findtext("name")),
    "summary": bool(root.findtext("summary")),
    "description": len(root.findall("description/p")) > 0,
    "release": all(r.get("version") and r.get("date") for r in root.findall("releases/release"))
    and len(root.findall("releases/release")) > 0,
    "content rating": root.find("content_rating") is not None,
    "screenshot": bool(root.findtext("screenshots/screenshot/image")),
}
missing = [k for k, ok in need.items() if not ok]
sys.exit("missing or wrong: " + ", ".join(missing) if missing else 0)
PY
VERSION=$(dpkg-deb -f "$DEB" Version)
grep -q "<release version=\"$VERSION\"" "$METAINFO" 2>/dev/null ||
  fail "the metainfo's release is not the package's version $VERSION"
[ -f "$USR/share/icons/hicolor/scalable/apps/pacemark.svg" ] || fail "no scalable icon"
python3 - "$USR/share/icons/hicolor" <<'PY' || fail "an icon's size does not match its folder"
import pathlib, struct, sys
found = 0
for png in pathlib.Path(sys.argv[1]).glob("*x*/apps/pacemark.png"):
    head = png.read_bytes()[:24]
    w, h = struct.unpack(">II", head[16:24])
    if head[:8] != b"\x89PNG\r\n\x1a\n" or f"{w}x{h}" != png.parent.parent.name:
        sys.exit(f"{png}: {w}x{h}")
    found += 1
sys.exit(0 if found >= 4 else f"only {found} PNG sizes")
PY

# ---- programs: no build paths baked in, libraries all found
[ -x "$USR/bin/pacemark" ] && [ -x "$USR/bin/pacemark-cli" ] || fail "the programs are not in /usr/bin"
for p in "$USR"/bin/* "$USR"/libexec/pacemark/*; do
  [ -f "$p" ] || continue
  readelf -d "$p" | grep -qE 'RPATH|RUNPATH' && fail "${p#"$ROOTFS"} carries a library search path"
  ldd "$p" 2>/dev/null | grep -q "not found" && fail "${p#"$ROOTFS"} needs a library that is not there"
done
"$USR/bin/pacemark" --version | grep -qx "pacemark [0-9.]*" || fail "pacemark --version"
env -u DISPLAY -u WAYLAND_DISPLAY "$USR/bin/pacemark" --help >"$T/gui-help" 2>&1 && grep -q -- --version "$T/gui-help" ||
  fail "pacemark --help without a display"

# ---- manual pages: render cleanly, and name every command and option
for page in pacemark pacemark-cli; do
  gz=$USR/share/man/man1/$page.1.gz
  [ -f "$gz" ] || { fail "no manual page $page(1)"; continue; }
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$gz" >"$T/$page.txt" 2>"$T/$page.err"
  [ -s "$T/$page.err" ] && { cat "$T/$page.err"; fail "$page(1) renders with warnings"; }
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES; do
    grep -q "^$section" "$T/$page.txt" || fail "$page(1) has no $section"
  done
done
grep -q '^EXAMPLES' "$T/pacemark-cli.txt" || fail "pacemark-cli(1) has no EXAMPLES"
CLI=$USR/bin/pacemark-cli
commands=$("$CLI" --help | awk '/^Subcommands:/{on=1; next} on && NF {print $1} on && !NF {on=0}')
[ "$(echo "$commands" | wc -w)" -ge 9 ] || fail "pacemark-cli --help lists too few commands: $commands"
missing=""
for c in $commands; do
  grep -qE "^ {7}$c( |$)" "$T/pacemark-cli.txt" || missing+=" $c"
  for opt in $("$CLI" "$c" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -q -- "$opt" "$T/pacemark-cli.txt" || missing+=" $c$opt"
    grep -q -- "$opt" "$USR/share/bash-completion/completions/pacemark-cli" || missing+=" completion:$c$opt"
  done
done
[ -z "$missing" ] && pass "pacemark-cli(1) and the completion name every command and option" ||
  fail "not in the manual page or the completion:$missing"
bash -n "$USR/share/bash-completion/completions/pacemark-cli" || fail "the completion is not valid bash"
# The completion at work, as bash-completion runs it: words so far -> offers.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  bash -c '
    . /usr/share/bash-completion/bash_completion
    . "$1"
    offers() {
      COMP_WORDS=("${@:1:$#-1}"); COMP_CWORD=$(( $# - 2 )); COMP_LINE="${*:1:$#-1}"; COMP_POINT=${#COMP_LINE}
      COMPREPLY=()
      _pacemark_cli pacemark-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
      [ "${COMPREPLY[*]}" = "${@: -1}" ] || { echo "completing \"$COMP_LINE\" offers \"${COMPREPLY[*]}\", not \"${@: -1}\""; exit 1; }
    }
    offers pacemark-cli de "decode"
    offers pacemark-cli --v "--version"
    offers pacemark-cli print --mode "" "0 1 2 3 4 5 6 7"
    offers pacemark-cli pcl --l "--layout --legal"
    offers pacemark-cli watch "" "list add remove"
    offers pacemark-cli watch --workdir d r "remove"
    offers pacemark-cli watch add --n "--note"
    offers pacemark-cli find --a "--archives"
  ' _ "$USR/share/bash-completion/completions/pacemark-cli" || fail "the completion offers the wrong words"
else
  fail "bash-completion is not installed"
fi

# ---- the packaged pacemark-cli works a sample day as the built one does
"$BUILD/make-sample-day" "$T/day" >/dev/null || { echo "FAIL: make-sample-day"; exit 1; }
DAT=$T/day/Data/Pacemark.DAT
same() {  # what: runs the command with both programs ($PM is the program), compares output and files
  local what=$1
  shift
  local out
  for side in built packaged; do
    if [ "$side" = built ]; then PM=$BUILD/pacemark-cli; else PM=$CLI; fi
    mkdir -p "$T/$side"
    (cd "$T/$side" && eval "$*") >"$T/$side.out" 2>&1 || { fail "$what ($side): $(cat "$T/$side.out")"; return; }
  done
  if cmp -s "$T/built.out" "$T/packaged.out" && diff -r "$T/built" "$T/packaged" >/dev/null; then
    pass "$what from /usr/bin"
  else
    fail "$what differs between the built and the packaged program"
  fi
}
same "decode" '"$PM" decode "$DAT" Pacemark.TXT --id=PKG1'
grep -q 'PKG1' "$T/packaged/Pacemark.TXT" || fail "decode did not stamp the identifier"
same "catalogue" '"$PM" catalogue Pacemark.TXT .'
report=$(awk -F'\t' '$3 != "" {print $3; exit}' "$T/packaged.out")
same "pcl" '"$PM" pcl "$report" "$report.pcl" --legal'
[ -s "$T/packaged/$report.pcl" ] || fail "pcl wrote nothing"
rm -rf "$T/built" "$T/packaged"
cp -r "$T/day" "$T/day2"
same "list" '"$PM" list --workdir "$T/day$([ "$side" = built ] && echo "" || echo 2)"'
# A PCL print into a file needs no printing at all.
same "print (PCL into a file)" \
  '"$PM" print --workdir "$T/day$([ "$side" = built ] && echo "" || echo 2)" --mode 6 --stamp "1 12:00:00" --output job.pcl'
[ -s "$T/packaged/job.pcl" ] || fail "the packaged print wrote no PCL"

# ---- every printing helper, run by the packaged pacemark-cli from /usr/libexec/pacemark
for helper in pacemark-print-raw pacemark-print-qt; do
  [ -x "$USR/libexec/pacemark/$helper" ] || fail "the package has no /usr/libexec/pacemark/$helper"
  [ -e "$USR/bin/$helper" ] && fail "$helper is in /usr/bin"
done
export QT_QPA_PLATFORM=offscreen
mkdir -m 0700 "$T/xdg" && export XDG_RUNTIME_DIR=$T/xdg
# The driver helper: a PDF drawn by the Qt printer.
"$BUILD/make-sample-day" --text "$T/job.prn" --reports 3 >/dev/null || fail "make-sample-day --text"
if "$CLI" render "$T/job.prn" --pdf "$T/render.pdf" 2>"$T/err" && [ "$(head -c 5 "$T/render.pdf")" = "%PDF-" ]; then
  pass "the driver helper draws a PDF"
else
  fail "render --pdf through the packaged driver helper: $(cat "$T/err")"
fi
if "$CLI" print --workdir "$T/day2" --mode 2 --stamp "1 12:00:00" --output "$T/print.pdf" 2>"$T/err" &&
  [ "$(head -c 5 "$T/print.pdf")" = "%PDF-" ]; then
  pass "a driver job into a PDF"
else
  fail "print --mode 2 --output through the packaged driver helper: $(cat "$T/err")"
fi
# The raw helper: a PCL job through a private CUPS queue, byte for byte.
SOURCE=${PACEMARK_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
. "$SOURCE/tests/integration/cupsd.sh"
if pm_cupsd_start && pm_cupsd_add_raw_queue pkgq; then
  trap 'pm_cupsd_stop; rm -rf "$T"' EXIT
  "$CLI" print --workdir "$T/day2" --mode 6 --stamp "1 12:00:00" --output "$T/expected.pcl" 2>"$T/err" ||
    fail "print --output: $(cat "$T/err")"
  if "$CLI" print --workdir "$T/day2" --mode 6 --stamp "1 12:00:00" --printer pkgq >"$T/out" 2>"$T/err" &&
    received=$(pm_wait_job "$PM_CAPTURE_DIR" 1) && cmp -s "$T/expected.pcl" "$received"; then
    pass "the raw helper spools a PCL job unchanged ($(cat "$T/out"))"
  else
    fail "print --printer through the packaged raw helper: $(cat "$T/err")"
  fi
else
  fail "the private print service did not start"
fi

# ---- apt resolves its dependencies on this machine (a dry run: nothing is installed)
if command -v apt-get >/dev/null; then
  apt-get -s install "$DEB" >"$T/apt.log" 2>&1 && pass "apt-get would install it" ||
    { cat "$T/apt.log"; fail "apt-get cannot install the package"; }
fi

[ "$FAILED" -eq 0 ] && echo "PASS" || exit 1
