#!/bin/bash
# Cross-builds pacemark-cli.exe and the core and Windows-adapter tests with
# mingw-w64, and runs them under wine in a private prefix: the unit tests,
# the CLI against the Linux build on the sample day, and raw jobs through
# wine's spooler into a private CUPS queue.
#
#   PACEMARK_WINDOWS_BUILD_DIR  cross build folder (default: build-windows)
#   PACEMARK_BUILD_DIR          the Linux build to compare with (default: build;
#                               built here when missing)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WBUILD=${PACEMARK_WINDOWS_BUILD_DIR:-$ROOT/build-windows}
LBUILD=${PACEMARK_BUILD_DIR:-$ROOT/build}

PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build)
# shellcheck source=scripts/packages.sh
. "$ROOT/scripts/packages.sh"
pm_install windows.sh "${PACKAGES[@]}"

# The Linux build the results are compared with.
if [ ! -x "$LBUILD/pacemark-cli" ] || [ ! -x "$LBUILD/make-sample-day" ]; then
  PACEMARK_BUILD_DIR=$LBUILD bash "$ROOT/scripts/setup.sh"
fi

# A private wine prefix, made once per build folder; no display needed.
export PACEMARK_WINEPREFIX=$WBUILD/wineprefix
export WINEPREFIX=$PACEMARK_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WBUILD"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows.sh: making the wine prefix"
  wineboot --init >/dev/null 2>&1 || wine wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi

cmake -S "$ROOT" -B "$WBUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DPACEMARK_GTEST_SOURCE=/usr/src/googletest -DPACEMARK_WITH_QT=OFF
ninja -C "$WBUILD" -j"${PACEMARK_JOBS:-6}"

echo "=== unit tests under wine"
(cd "$WBUILD" && ctest --output-on-failure)

echo "=== the Windows CLI against the Linux one"
bash "$ROOT/tests/windows/compare_cli.sh" "$LBUILD" "$WBUILD"

echo "=== raw jobs through wine's spooler"
bash "$ROOT/tests/windows/winspool_raw.sh" "$LBUILD" "$WBUILD"
wineserver -k 2>/dev/null || true
