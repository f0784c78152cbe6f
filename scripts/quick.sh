#!/usr/bin/env bash
# Daily work: the native build (build/) and its tests only, a few minutes.
# scripts/test-all.sh is the full run (sanitizers, 32-bit, Windows, fuzzing).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
check_prerequisites || exit 1
build_target native || exit 1
ctest --test-dir "$CORVID_ROOT/build" --output-on-failure -j"$CORVID_JOBS" --timeout 600
