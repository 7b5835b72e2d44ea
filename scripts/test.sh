#!/bin/bash
# Sets up and builds Pacemark, then runs every test headless: the unit and
# window tests offscreen, the integration tests with their own private cupsd
# and virtual X display.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PACEMARK_BUILD_DIR:-$ROOT/build}
export PACEMARK_BUILD_DIR=$BUILD_DIR
bash "$ROOT/scripts/setup.sh"

# No test may reach a real display or the machine's own printers.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" ${PACEMARK_CTEST_ARGS:-}
