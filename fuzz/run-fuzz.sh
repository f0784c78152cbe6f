#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each one for a
# bounded time through CTest (label "fuzz"), ending with CTest's summary.
#   bash fuzz/run-fuzz.sh            15 s per target
#   bash fuzz/run-fuzz.sh 60         60 s per target
#   CORVID_FUZZ_SECONDS=5 bash fuzz/run-fuzz.sh
# A crash, a sanitizer report or a hang fails that target's test; the input
# that did it lands in build-fuzz/fuzz/<target>-crash-* (or -timeout-*).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-${CORVID_FUZZ_SECONDS:-15}}
build=${CORVID_FUZZ_BUILD:-$root/build-fuzz}
jobs=${CORVID_JOBS:-2}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER=clang -DCORVID_FUZZ=ON -DCORVID_TESTS=OFF -DCORVID_FUZZ_SECONDS="$seconds" >/dev/null || exit 1
cmake --build "$build" --target corvid_fuzz_all -j"$jobs" || exit 1
ctest --test-dir "$build" -L fuzz --output-on-failure -j"$jobs"
