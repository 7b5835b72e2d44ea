#!/bin/bash
# Runs a Windows program under wine in the private prefix that
# scripts/windows.sh prepared (PACEMARK_WINEPREFIX), quietly.
export WINEPREFIX=${PACEMARK_WINEPREFIX:-${WINEPREFIX:-$HOME/.wine-pacemark}}
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
