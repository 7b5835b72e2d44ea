#!/bin/bash
# Builds Qt 6 (Core, Gui, Widgets, PrintSupport, Test) for 64-bit Windows
# from Debian's source package of the Qt that is installed here, so the
# cross build's moc, rcc and uic are the installed ones of the same version.
# The result is kept in a cache outside the work tree, keyed by that
# version and by the build's switches and toolchain, and reused; a half-finished build is never taken for the cache
# because it is installed under a temporary name and renamed at the end.
#
# Prints the prefix on its last line of stdout. Everything else goes to
# stderr.
#
#   PACEMARK_QT_WINDOWS_CACHE  cache folder (default:
#                              ${XDG_CACHE_HOME:-$HOME/.cache}/pacemark)
#   PACEMARK_JOBS              parallel build jobs (default: all cores)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE=${PACEMARK_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pacemark}

# shellcheck source=scripts/packages.sh
. "$ROOT/scripts/packages.sh"
pm_install windows-qt.sh qt6-base-dev dpkg-dev g++-mingw-w64-x86-64-posix cmake ninja-build

# Off: everything the two programs do not use, and what a Windows build
# cannot take from this source (the tablet headers are dropped from it, and
# PrintSupport needs DirectWrite only together with Direct2D).
OFF=(opengl dbus sql network xml concurrent vulkan icu direct2d directwrite zstd
  jpeg freetype tabletevent androiddeployqt pkg_config
  system_zlib system_pcre2 system_harfbuzz system_png system_doubleconversion)
FEATURES=()
for f in "${OFF[@]}"; do FEATURES+=("-DFEATURE_$f=OFF"); done
CONFIGURE=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DINPUT_opengl=no "${FEATURES[@]}")
TOOLCHAIN=$ROOT/cmake/mingw-w64-qt.cmake

QT_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev)
# Another switch or toolchain makes another Qt: it gets a folder of its own.
SWITCHES=$({ printf '%s\n' "${CONFIGURE[@]}"; cat "$TOOLCHAIN"; } | sha256sum | cut -c1-12)
KEY=$(printf '%s' "$QT_VERSION" | tr -c 'A-Za-z0-9.+-' '_')-$SWITCHES
PREFIX=$CACHE/qt6-windows-$KEY
if [ -f "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "windows-qt.sh: using the cached Qt $QT_VERSION for Windows in $PREFIX" >&2
  echo "$PREFIX"
  exit 0
fi

echo "windows-qt.sh: building Qt $QT_VERSION for Windows (once; kept in $PREFIX)" >&2
mkdir -p "$CACHE"
WORK=$(mktemp -d "$CACHE/qt6-windows-$KEY.work.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# A private apt configuration whose source lines are the machine's own
# Debian lines with deb-src in place of deb, so nothing under /etc/apt
# changes. Only the lines of this release's suites are taken: other
# repositories may publish no sources at all.
. /etc/os-release
CODENAME=${VERSION_CODENAME:?/etc/os-release names no VERSION_CODENAME}
APTD=$WORK/apt
mkdir -p "$APTD/sources.list.d" "$APTD/lists/partial" "$APTD/cache/archives/partial"
: >"$APTD/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk -v codename="$CODENAME" '
    function flush() {
      if (stanza != "" && ours && !disabled) {
        gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src", stanza)
        sub(/^\n/, "", stanza)
        printf "%s\n\n", stanza
      }
      stanza = ""; ours = 0; disabled = 0
    }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    {
      stanza = stanza (stanza == "" ? "" : "\n") $0
      if ($1 == "Suites:")
        for (i = 2; i <= NF; i++)
          if ($i == codename || index($i, codename "-") == 1) ours = 1
      if ($1 == "Enabled:" && tolower($2) == "no") disabled = 1
    }
    END { flush() }
  ' "$f" >"$APTD/sources.list.d/${f##*/}"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  awk -v codename="$CODENAME" '
    $1 == "deb" {
      line = $0; bare = $0; gsub(/\[[^]]*\]/, "", bare)
      split(bare, w); suite = w[3]; $0 = line
      if (suite == codename || index(suite, codename "-") == 1 || index(suite, codename "/") == 1) {
        sub(/^deb[[:space:]]/, "deb-src "); print
      }
    }
  ' "$f" >>"$APTD/sources.list"
done
if ! grep -qs . "$APTD/sources.list" "$APTD"/sources.list.d/*; then
  echo "windows-qt.sh: no apt source for $CODENAME found under /etc/apt" >&2
  exit 1
fi
cat >"$APTD/apt.conf" <<EOF
Dir::Etc::sourcelist "$APTD/sources.list";
Dir::Etc::sourceparts "$APTD/sources.list.d";
Dir::State::Lists "$APTD/lists";
Dir::Cache "$APTD/cache";
EOF
export APT_CONFIG=$APTD/apt.conf
t0=$SECONDS
apt-get -q update >&2
(cd "$WORK" && apt-get -q source "qt6-base=$QT_VERSION" >&2)
SRC=$(find "$WORK" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
[ -n "$SRC" ] || {
  echo "windows-qt.sh: apt-get source qt6-base gave no source tree" >&2
  exit 1
}
echo "windows-qt.sh: source in $((SECONDS - t0)) s" >&2

# Installed into a stage with DESTDIR, so the files name the final prefix;
# the stage's copy of the prefix is then moved beside the prefix under a
# name of its own, and renamed.
STAGE=$WORK/stage
PART=$PREFIX.part-$$
trap 'rm -rf "$WORK" "$PART"' EXIT
t0=$SECONDS
cmake -S "$SRC" -B "$WORK/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" "${CONFIGURE[@]}" >&2
echo "windows-qt.sh: configured in $((SECONDS - t0)) s" >&2
t0=$SECONDS
ninja -C "$WORK/build" -j"${PACEMARK_JOBS:-$(nproc)}" >&2
echo "windows-qt.sh: built in $((SECONDS - t0)) s" >&2
DESTDIR=$STAGE cmake --install "$WORK/build" >/dev/null
mv -T "$STAGE$PREFIX" "$PART"
mv -T "$PART" "$PREFIX"
echo "windows-qt.sh: Qt for Windows installed in $PREFIX ($(du -sh "$PREFIX" | cut -f1))" >&2
echo "$PREFIX"
