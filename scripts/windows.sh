#!/bin/bash
# From a fresh machine to the Windows installer: installs what it needs,
# builds Qt for Windows once (scripts/windows-qt.sh, cached outside the work
# tree), cross-builds Pacemark.EXE, pacemark-cli.exe and their tests with
# mingw-w64, runs them under wine in a private prefix (the unit tests, the
# window tests on a virtual display, the CLI against the Linux build, raw
# jobs through wine's spooler into a private CUPS queue), lays out the
# program's folder, makes dist/pacemark-VERSION-windows-x64-setup.exe, and
# installs, runs and uninstalls it in a fresh wine prefix.
#
#   PACEMARK_WINDOWS_BUILD_DIR  cross build folder (default: build-windows)
#   PACEMARK_BUILD_DIR          the Linux build to compare with (default: build;
#                               built here when missing)
#   PACEMARK_QT_WINDOWS_CACHE   where Qt for Windows is kept (see windows-qt.sh)
#   PACEMARK_JOBS               parallel build jobs
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WBUILD=${PACEMARK_WINDOWS_BUILD_DIR:-$ROOT/build-windows}
LBUILD=${PACEMARK_BUILD_DIR:-$ROOT/build}
JOBS=${PACEMARK_JOBS:-$(nproc)}
STARTED=$SECONDS
step() { echo "=== $* ($((SECONDS - STARTED)) s)"; }

# The cross compiler, wine, the test library's sources, the installer maker,
# ImageMagick for the icon, and for the tests the CUPS scheduler and client,
# a virtual display with its keyboard driver, the font that stands in for
# "Courier New" in the test prefix and the Windows user-interface font.
PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build nsis imagemagick
  cups cups-client libcups2-dev python3 xvfb xauth xdotool fonts-liberation fonts-wine dpkg-dev qt6-base-dev)
# shellcheck source=scripts/packages.sh
. "$ROOT/scripts/packages.sh"
pm_install windows.sh "${PACKAGES[@]}"

# Wine maps Windows file names to the system's through the locale: under the
# POSIX locale a name with a letter beyond ASCII cannot be made at all.
case "$(locale charmap 2>/dev/null)" in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

# The Linux build the results are compared with.
if [ ! -x "$LBUILD/pacemark-cli" ] || [ ! -x "$LBUILD/make-sample-day" ]; then
  step "the Linux build"
  PACEMARK_BUILD_DIR=$LBUILD bash "$ROOT/scripts/setup.sh"
fi

step "Qt for Windows"
QT_PREFIX=$(bash "$ROOT/scripts/windows-qt.sh" | tail -n 1)

# A private wine prefix, made once per build folder.
export PACEMARK_WINEPREFIX=$WBUILD/wineprefix
export WINEPREFIX=$PACEMARK_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WBUILD"
# shellcheck source=tests/windows/wine_prefix.sh
. "$ROOT/tests/windows/wine_prefix.sh"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  step "making the wine prefix"
  pm_wine_prefix "$WINEPREFIX"
fi
pm_wine_fonts "$WINEPREFIX"  # a prefix made before the interface font was linked

step "the cross build"
TOOLCHAIN=$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake
# A build folder configured another way (without Qt, another Qt) starts over.
if [ -f "$WBUILD/CMakeCache.txt" ] &&
  ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$TOOLCHAIN" "$WBUILD/CMakeCache.txt"; then
  rm -rf "$WBUILD/CMakeCache.txt" "$WBUILD/CMakeFiles"
fi
cmake -S "$ROOT" -B "$WBUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPACEMARK_GTEST_SOURCE=/usr/src/googletest -DPACEMARK_WITH_QT=ON
ninja -C "$WBUILD" -j"$JOBS"

# The window tests need a display: wine's own driver on a virtual one.
T=$(mktemp -d /tmp/pm-windows.XXXXXX)
XVFB=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
# shellcheck source=tests/integration/x11.sh
. "$ROOT/tests/integration/x11.sh"
start_xvfb "$T"
unset QT_QPA_PLATFORM
wineserver -k 2>/dev/null || true  # a server started without the display would not see it

step "unit and window tests under wine"
# A test that runs out of time is run once more: wine itself has been seen
# to hang starting a program beside others (a test of two error texts,
# done in a second otherwise). A test that fails is not run again.
(cd "$WBUILD" && ctest --output-on-failure -j"$(((JOBS + 1) / 2))" --repeat after-timeout:2)

step "the Windows CLI against the Linux one"
bash "$ROOT/tests/windows/compare_cli.sh" "$LBUILD" "$WBUILD"

step "raw jobs through wine's spooler"
bash "$ROOT/tests/windows/winspool_raw.sh" "$LBUILD" "$WBUILD"
wineserver -k 2>/dev/null || true

step "the program's folder and the installer"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WBUILD/CMakeCache.txt")
STAGE=$WBUILD/stage
rm -rf "$STAGE"
cmake --install "$WBUILD" --prefix "$STAGE" >/dev/null
find "$STAGE" \( -name '*.dll' -o -name '*.EXE' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
SETUP=$ROOT/dist/pacemark-$VERSION-windows-x64-setup.exe
bash "$ROOT/packaging/windows/make-installer.sh" "$STAGE" "$VERSION" "$WBUILD/pacemark.ico" "$SETUP"
echo "windows.sh: $(du -sh "$STAGE" | cut -f1) installed, $(du -h "$SETUP" | cut -f1) as $SETUP"

step "installing, running and uninstalling under wine"
bash "$ROOT/tests/windows/installer.sh" "$LBUILD" "$SETUP" "$WBUILD"

step "done"
