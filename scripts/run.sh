#!/bin/bash
# Sets up and builds Pacemark, lays out its working folder and starts it.
# Only what building and running need is installed; a working folder with
# no data file gets a made-up sample day, and says so.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PACEMARK_BUILD_DIR:-$ROOT/build}
export PACEMARK_BUILD_DIR=$BUILD_DIR
bash "$ROOT/scripts/setup.sh"

# The working folder is under the profile folder, as the program finds it.
PROFILE=${USERPROFILE:-}
[ -n "$PROFILE" ] || PROFILE=${HOME:?HOME is not set}
WORK=$PROFILE/QuillrockData/Pacemark

# The program expects its folders; make-sample-day creates them (matching
# existing ones ignoring case) along with a data file.
if [ -z "$(find "$WORK/" -maxdepth 2 -ipath "$WORK/data/pacemark.dat" 2>/dev/null)" ]; then
  "$BUILD_DIR/make-sample-day" "$WORK"
  echo "run: $WORK had no data file, so a SAMPLE day is laid out in Data/Pacemark.DAT:"
  echo "run: its reports are made up, for trying the program. The day's real data file"
  echo "run: goes in $WORK/Data/Pacemark.DAT (it replaces the sample at the next start)."
fi
mkdir -p "$WORK/Exec"
# The installed program is Exec/pacemark in the working folder; the desktop
# shortcut points there.
ln -sfn "$BUILD_DIR/pacemark" "$WORK/Exec/pacemark"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start Pacemark from a desktop session," >&2
  echo "     or under a virtual display: xvfb-run -a $WORK/Exec/pacemark" >&2
  exit 1
fi
exec "$WORK/Exec/pacemark"
