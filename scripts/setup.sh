#!/bin/bash
# Installs the Debian packages that building and running Pacemark need (only
# those missing), then configures and builds it. The test tools come with
# scripts/test.sh; without GoogleTest the tests are simply not built.
#
#   PACEMARK_BUILD_DIR   build folder (default: build, beside the sources)
#   PACEMARK_CMAKE_ARGS  extra arguments for cmake, e.g. -DPACEMARK_SANITIZE=ON
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PACEMARK_BUILD_DIR:-$ROOT/build}
# shellcheck source=scripts/packages.sh
. "$ROOT/scripts/packages.sh"

pm_install setup "${PM_BUILD_PACKAGES[@]}" "${PM_RUN_PACKAGES[@]}"

# shellcheck disable=SC2086  # the extra arguments are meant to split
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja ${PACEMARK_CMAKE_ARGS:-}
ninja -C "$BUILD_DIR" -j"$(nproc)"
