#!/bin/bash
# Installs what the tests need beside the build, builds Pacemark, then runs
# every test headless: the unit and window tests offscreen, the integration
# tests with their own private cupsd and virtual X display.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PACEMARK_BUILD_DIR:-$ROOT/build}
export PACEMARK_BUILD_DIR=$BUILD_DIR
# shellcheck source=scripts/packages.sh
. "$ROOT/scripts/packages.sh"

pm_install test "${PM_BUILD_PACKAGES[@]}" "${PM_RUN_PACKAGES[@]}" "${PM_TEST_PACKAGES[@]}"
bash "$ROOT/scripts/setup.sh"

# No test may reach a real display or the machine's own printers.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
# shellcheck disable=SC2086  # the extra arguments are meant to split
ctest --output-on-failure --no-tests=error -j"$(nproc)" ${PACEMARK_CTEST_ARGS:-}
