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
# Nor write into the user's home, run-time or temporary folders: the
# per-user folders, and the temporary one (what the tools under the tests
# leave there too), lie in a folder of the run's own, removed at its end.
# Open to all: tests run as root hand some of their files to an
# unprivileged user.
RUN_DIR=$(mktemp -d /tmp/pm-test-run.XXXXXX)
trap 'rm -rf "$RUN_DIR"' EXIT
chmod 0755 "$RUN_DIR"
mkdir -p "$RUN_DIR/home" "$RUN_DIR/config" "$RUN_DIR/cache" "$RUN_DIR/data" "$RUN_DIR/state" "$RUN_DIR/tmp"
mkdir -m 0700 "$RUN_DIR/run"
chmod 1777 "$RUN_DIR/tmp"
export HOME=$RUN_DIR/home XDG_CONFIG_HOME=$RUN_DIR/config XDG_CACHE_HOME=$RUN_DIR/cache \
  XDG_DATA_HOME=$RUN_DIR/data XDG_STATE_HOME=$RUN_DIR/state XDG_RUNTIME_DIR=$RUN_DIR/run TMPDIR=$RUN_DIR/tmp
cd "$BUILD_DIR"
# shellcheck disable=SC2086  # the extra arguments are meant to split
ctest --output-on-failure --no-tests=error -j"$(nproc)" ${PACEMARK_CTEST_ARGS:-}
