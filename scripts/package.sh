#!/bin/bash
# Builds the Debian package into dist/ from the sources alone: a fresh
# release build with Debian's hardening flags, packed by CPack with its
# dependencies read from the libraries, then checked with lintian when it
# is installed. Install it with: apt-get install ./dist/pacemark_*.deb
#
#   PACEMARK_PACKAGE_BUILD_DIR  build folder (default: build-package, beside the sources)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PACEMARK_PACKAGE_BUILD_DIR:-$ROOT/build-package}
DIST=$ROOT/dist
# shellcheck source=scripts/packages.sh
. "$ROOT/scripts/packages.sh"

pm_install package "${PM_BUILD_PACKAGES[@]}" "${PM_PACKAGE_PACKAGES[@]}"

# A fresh folder each time, so nothing of an earlier build leaks in. The
# flags are Debian's own (optimised as Debian builds, hardened) and nothing
# else: the build type "None" adds none of its own.
case "$(cd / && realpath -m "$BUILD_DIR")" in
  / | "$ROOT" | "$HOME") echo "package: will not empty $BUILD_DIR to build in it" >&2; exit 1 ;;
esac
rm -rf "$BUILD_DIR"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -DNDEBUG" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=None -DPACEMARK_TESTS=OFF -DPACEMARK_BENCH=OFF
ninja -C "$BUILD_DIR" -j"$(nproc)"
(cd "$BUILD_DIR" && cpack -G DEB -B "$BUILD_DIR/cpack")

mkdir -p "$DIST"
deb=$(find "$BUILD_DIR/cpack" -maxdepth 1 -name 'pacemark_*.deb' | head -1)
[ -n "$deb" ] || { echo "package: cpack made no package" >&2; exit 1; }
cp -f "$deb" "$DIST/"
deb=$DIST/$(basename "$deb")

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
else
  echo "package: lintian is not installed; the package was not checked"
fi
echo "package: $deb"
echo "package: install it with: apt-get install $deb"
