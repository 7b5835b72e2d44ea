#!/bin/bash
# Installs the Debian packages Pacemark needs (only those missing), then
# configures and builds it.
#
#   PACEMARK_BUILD_DIR   build folder (default: build, beside the sources)
#   PACEMARK_CMAKE_ARGS  extra arguments for cmake, e.g. -DPACEMARK_SANITIZE=ON
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PACEMARK_BUILD_DIR:-$ROOT/build}

PACKAGES=(
  qt6-base-dev libcups2-dev cups printer-driver-cups-pdf
  fonts-liberation fonts-dejavu-core fonts-noto-mono
  xvfb xauth xdotool x11-apps imagemagick poppler-utils desktop-file-utils
  ninja-build cmake g++ libcli11-dev libgtest-dev libbenchmark-dev python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null; then
    as_root=(sudo)
  else
    echo "setup: these packages are missing and installing them needs root or sudo: ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# shellcheck disable=SC2086  # the extra arguments are meant to split
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja ${PACEMARK_CMAKE_ARGS:-}
ninja -C "$BUILD_DIR" -j"$(nproc)"
