#!/bin/sh
# Builds the plugin and the web status race test with ThreadSanitizer in a
# build directory of their own and runs that test; any data race fails it.
# Usage: tests/webstatus/run-tsan.sh [build-dir]   (default: build-tsan)
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-tsan}
cmake -S "$root" -B "$build" -DCORVID_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target corvid_mm webstatus_race_test -j2
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
  ctest --test-dir "$build" -L '^tsan$' --output-on-failure
