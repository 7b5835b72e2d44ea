#!/usr/bin/env bash
# The set-up scripts' package handling: what building and running need is
# apart from what the tests need, and without root or sudo the one
# apt-get line to run is printed and the script stops with status 1.
set -u
SOURCE=${PACEMARK_SOURCE:?PACEMARK_SOURCE must name the source folder}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# shellcheck source=scripts/packages.sh
. "$SOURCE/scripts/packages.sh"
for p in cups printer-driver-cups-pdf xvfb xdotool imagemagick libgtest-dev libbenchmark-dev lintian; do
  for q in "${PM_BUILD_PACKAGES[@]}" "${PM_RUN_PACKAGES[@]}"; do
    [ "$p" = "$q" ] && fail "$p is a test tool but building or running installs it"
  done
  printf '%s\n' "${PM_TEST_PACKAGES[@]}" | grep -qx "$p" || fail "the test packages lack $p"
done

# A user who is not root, on a PATH without sudo.
mkdir "$T/bin"
for tool in dpkg-query grep; do ln -s "$(command -v "$tool")" "$T/bin/$tool"; done
as_user() {
  PATH=$T/bin "$BASH" -c 'id() { echo 1000; }; . "$1"; shift; pm_install "$@"' _ "$SOURCE/scripts/packages.sh" "$@" \
    >"$T/out" 2>"$T/err"
}
as_user setup "${PM_BUILD_PACKAGES[0]}" no-such-package-for-pacemark
status=$?
[ "$status" -eq 1 ] || fail "a missing package without root or sudo gave status $status, not 1"
[ "$(cat "$T/out")" = "apt-get install --no-install-recommends no-such-package-for-pacemark" ] ||
  fail "the command printed is not the one apt-get line: $(cat "$T/out")"
grep -q "no-such-package-for-pacemark" "$T/err" || fail "the missing package is not named on standard error"
as_user setup "${PM_BUILD_PACKAGES[0]}" || fail "nothing missing still stopped the script: $(cat "$T/err")"
[ ! -s "$T/out" ] || fail "nothing missing still printed: $(cat "$T/out")"

# As root, apt-get waits for a package lock another apt holds instead of
# failing at once: both of its runs are told to (a recording apt-get stands
# in for the real one).
printf '#!/bin/sh\necho "$*" >>"%s/apt-get.log"\n' "$T" >"$T/bin/apt-get"
chmod +x "$T/bin/apt-get"
ln -s "$(command -v env)" "$T/bin/env"
PATH=$T/bin PM_APT_LOCK_TIMEOUT=77 "$BASH" -c 'id() { echo 0; }; . "$1"; pm_install setup no-such-package-for-pacemark' \
  _ "$SOURCE/scripts/packages.sh" >"$T/out" 2>"$T/err" || fail "pm_install as root failed: $(cat "$T/err")"
if [ "$(grep -c -- '-o DPkg::Lock::Timeout=77 ' "$T/apt-get.log" 2>/dev/null)" != 2 ] ||
  ! grep -q 'install -y --no-install-recommends no-such-package-for-pacemark$' "$T/apt-get.log"; then
  fail "apt-get is not told to wait for the lock: $(cat "$T/apt-get.log" 2>&1)"
fi

[ "$FAILED" -eq 0 ] && echo "PASS" || exit 1
