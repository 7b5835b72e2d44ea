# The Debian packages Pacemark needs, by purpose, and the one way they are
# installed. Sourced by the other scripts.
#
# shellcheck shell=bash disable=SC2034  # the lists are used by the scripts that source this

# To build the two programs (libdeflate compresses the PDF files, fontconfig
# finds their font; the static CLI links both, with the static libraries
# these packages hold; zlib for the benchmarks' direct PDF writer).
PM_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libcups2-dev libcli11-dev
  libfontconfig-dev libdeflate-dev zlib1g-dev)
# To run them: the font that stands in for "Courier New", the monospace
# fallbacks, the toolkit's own translations.
PM_RUN_PACKAGES=(fonts-liberation fonts-dejavu-core fonts-noto-mono qt6-translations-l10n)
# To make the Debian package.
PM_PACKAGE_PACKAGES=(dpkg-dev file)
# To run the tests: a real print server with a PDF printer, simulated IPP
# Everywhere printers (with the D-Bus and mDNS daemons they need, run
# privately by the test), a virtual display with a keyboard driver, image
# and PDF checks, the test and benchmark libraries, the package checks, and
# the accessibility bus with the screen readers' Python bindings.
PM_TEST_PACKAGES=(
  cups printer-driver-cups-pdf cups-ipp-utils avahi-daemon
  xvfb xauth xdotool x11-apps x11-utils imagemagick poppler-utils python3
  libgtest-dev libbenchmark-dev
  dpkg-dev file lintian desktop-file-utils appstream man-db bash-completion
  dbus at-spi2-core python3-pyatspi
)

# To run the benchmarks (bench/run): the benchmark library, python3 for the
# measuring, the line search that find --archives is measured against,
# time(1) for a process's peak memory, and a virtual display for the window
# rows that time a click.
PM_BENCH_PACKAGES=(libbenchmark-dev python3 ripgrep time xvfb)

# To build and run the fuzz targets: clang with its libFuzzer and sanitizer
# runtimes.
PM_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# pm_install WHO PACKAGE...: installs the missing ones with apt-get, as root
# or through sudo. Without either it prints the one command to run and exits 1.
pm_install() {
  local who=$1
  shift
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ "${#missing[@]}" -gt 0 ] || return 0

  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "$who: these Debian packages are missing: ${missing[*]}" >&2
      echo "$who: install them as root, then run this again:" >&2
      echo "apt-get install --no-install-recommends ${missing[*]}"
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "$who: installing ${missing[*]}"
  # Another apt-get or an unattended upgrade may hold the package lock:
  # wait for it (up to PM_APT_LOCK_TIMEOUT seconds) rather than fail.
  local wait=(-o "DPkg::Lock::Timeout=${PM_APT_LOCK_TIMEOUT:-900}")
  "${as_root[@]}" apt-get "${wait[@]}" update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y --no-install-recommends "${missing[@]}"
}
