#!/bin/bash
# Makes the Windows installer from a folder laid out as the Exec folder is
# to be (cmake --install of the Windows build).
#
#   make-installer.sh STAGE VERSION ICON OUTFILE
set -euo pipefail
STAGE=$(cd "$1" && pwd)
VERSION=$2
ICON=$3
OUT=$4
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

[ -f "$STAGE/Pacemark.EXE" ] || { echo "make-installer.sh: no Pacemark.EXE in $STAGE" >&2; exit 1; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

# The installer's file list, and the uninstaller's: the same names, so the
# uninstaller deletes exactly what was installed.
{
  echo '!macro PM_INSTALL_FILES'
  (cd "$STAGE" && find . -type d | LC_ALL=C sort) | while read -r d; do
    d=${d#.}; d=${d#/}; w=${d//\//\\}
    files=$(cd "$STAGE/${d:-.}" && find . -maxdepth 1 -type f | LC_ALL=C sort)
    [ -n "$files" ] || continue
    echo "  SetOutPath \"\$INSTDIR${w:+\\$w}\""
    while read -r f; do
      f=${f#./}
      echo "  File \"$STAGE/${d:+$d/}$f\""
    done <<<"$files"
  done
  echo '!macroend'
  echo '!macro PM_DELETE_FILES'
  (cd "$STAGE" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  (cd "$STAGE" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r d; do
    d=${d#./}
    echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
  echo '!macroend'
} >"$T/files.nsh"

SIZE_KB=$(du -sk "$STAGE" | cut -f1)
COPYRIGHT="Copyright (C) $(sed -n 's/^Copyright: *//p' "$HERE/../copyright" | head -n 1)"
[ "$COPYRIGHT" != "Copyright (C) " ] || { echo "make-installer.sh: packaging/copyright names no holder" >&2; exit 1; }
nsis() {
  makensis -V2 -NOCD -DVERSION="$VERSION" -DFILES="$T/files.nsh" -DICON="$ICON" -DSIZE_KB="$SIZE_KB" \
    -DCOPYRIGHT="$COPYRIGHT" "$@" "$HERE/pacemark.nsi"
}

# The uninstaller, written by a setup that does nothing else (run silently
# under wine), so it has version strings of its own.
command -v wine >/dev/null || { echo "make-installer.sh: wine writes the uninstaller: install it" >&2; exit 1; }
nsis -DUNINSTALLER_BUILDER -DOUTFILE="$T/write-uninstaller.exe"
WINEDEBUG=-all wine "$T/write-uninstaller.exe" /S
for _ in $(seq 100); do [ -s "$T/Uninstall Pacemark.exe" ] && break; sleep 0.1; done
[ -s "$T/Uninstall Pacemark.exe" ] || { echo "make-installer.sh: the uninstaller was not written" >&2; exit 1; }

mkdir -p "$(dirname "$OUT")"
nsis -DUNINSTALLER_FILE="$T/Uninstall Pacemark.exe" -DOUTFILE="$(cd "$(dirname "$OUT")" && pwd)/$(basename "$OUT")"
