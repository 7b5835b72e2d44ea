#!/bin/bash
# Runs a Windows program under wine in the private prefix that
# scripts/windows.sh prepared (PACEMARK_WINEPREFIX), quietly.
export WINEPREFIX=${PACEMARK_WINEPREFIX:-${WINEPREFIX:-$HOME/.wine-pacemark}}
export WINEDEBUG=${WINEDEBUG:--all}
# Wine names files through the locale: under the POSIX one a name with a
# letter beyond ASCII cannot be made.
case "$(locale charmap 2>/dev/null)" in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
# A program of the build tree that loads the Qt DLLs finds them, and the
# compiler's, through the folders the build wrote down.
dirs_file=$(dirname -- "${1:-.}")/runtime_dirs.txt
if [ -z "${WINEPATH:-}" ] && [ -f "$dirs_file" ]; then
  IFS=';' read -r -a dirs <"$dirs_file"
  for d in "${dirs[@]}"; do WINEPATH+="${WINEPATH:+;}Z:${d//\//\\}"; done
  export WINEPATH
fi
exec wine "$@"
