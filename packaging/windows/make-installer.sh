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
mkdir -p "$(dirname "$OUT")"
makensis -V2 -NOCD -DVERSION="$VERSION" -DFILES="$T/files.nsh" -DICON="$ICON" \
  -DOUTFILE="$(cd "$(dirname "$OUT")" && pwd)/$(basename "$OUT")" -DSIZE_KB="$SIZE_KB" \
  "$HERE/pacemark.nsi"
