#!/bin/bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for as long as asked, all at
# once. The corpus each run grows is kept for the next run; the seeds are
# made afresh from the sample-day generator and the built-in schedule list.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     default: 60 seconds, every target
#
#   PACEMARK_FUZZ_BUILD    build folder (default: build-fuzz, beside the sources)
#   PACEMARK_FUZZ_CORPUS   the kept corpus (default: <build folder>/corpus)
#   PACEMARK_FUZZ_MAX_LEN  the longest input tried (default 65536 bytes)
# A target that fails leaves its input in <build folder>/artifacts and this
# script exits 1.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${PACEMARK_FUZZ_BUILD:-$ROOT/build-fuzz}
CORPUS=${PACEMARK_FUZZ_CORPUS:-$BUILD/corpus}
MAX_LEN=${PACEMARK_FUZZ_MAX_LEN:-65536}
SECONDS_EACH=${1:-60}
shift || true
ALL=(data_file line_reader split_join settings print schedule reprice cp437)
TARGETS=("$@")
[ "${#TARGETS[@]}" -gt 0 ] || TARGETS=("${ALL[@]}")

# shellcheck source=scripts/packages.sh
. "$ROOT/scripts/packages.sh"
pm_install fuzz "${PM_FUZZ_PACKAGES[@]}" cmake ninja-build

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DPACEMARK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$BUILD" -j"$(nproc)" >/dev/null

SEEDS=$BUILD/seeds
rm -rf "$SEEDS"
"$BUILD/fuzz/make-fuzz-seeds" "$SEEDS" "$ROOT/resources/DuzaDump.LST"
mkdir -p "$BUILD/artifacts" "$BUILD/logs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each target's scratch folders (and libFuzzer's own files) go in a
# temporary folder of its own inside one of this run, removed however the
# run ends: a target that stops on a fault cannot clean up after itself.
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/pacemark-fuzz-run.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
pids=()
for t in "${TARGETS[@]}"; do
  mkdir -p "$CORPUS/$t" "$SCRATCH/$t"
  TMPDIR=$SCRATCH/$t "$BUILD/fuzz/fuzz_$t" "$CORPUS/$t" "$SEEDS/$t" -max_total_time="$SECONDS_EACH" \
    -max_len="$MAX_LEN" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$t-" >"$BUILD/logs/$t.log" 2>&1 &
  pids+=("$!")
done
failed=0
for i in "${!TARGETS[@]}"; do
  t=${TARGETS[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/logs/$t.log" | grep -o '[0-9]*$' || true)
    echo "fuzz: $t: ${runs:-?} inputs, no fault; corpus $(find "$CORPUS/$t" -type f | wc -l) files"
    # A target that ended by itself removes what it made.
    left=$(find "$SCRATCH/$t" -mindepth 1 -maxdepth 1 | head -3)
    if [ -n "$left" ]; then
      echo "fuzz: $t left temporary files behind: $left"
      failed=1
    fi
  else
    echo "fuzz: $t FAILED; the log's end ($BUILD/logs/$t.log):"
    tail -40 "$BUILD/logs/$t.log"
    failed=1
  fi
done
exit "$failed"
