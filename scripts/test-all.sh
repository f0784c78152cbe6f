#!/usr/bin/env bash
# Builds and tests every target (see lib.sh): the native build, the native build
# with AddressSanitizer+UBSan, the 32-bit Linux build, and the Windows build
# (the DLL's exports and imports, and the Metamod handshake under Wine), then
# the ThreadSanitizer test and a short run of every fuzz target (clang).
# Ends with CTest's summary line for each suite and one for all of them; the
# exit status is non-zero if anything failed to build or any test failed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

check_prerequisites wine clang++ || exit 1

started=$(date +%s)
failed_steps=()
summaries=()
total_tests=0
total_failed=0

# run_suite NAME: runs the target's CTest and keeps its summary line.
run_suite() {
  local name=$1 dir log status line failed out_of
  dir=$(target_dir "$name")
  log="$CORVID_ROOT/$dir/ctest.log"
  echo "== test $name ($dir)"
  ctest --test-dir "$CORVID_ROOT/$dir" --output-on-failure -j"$CORVID_JOBS" --timeout 600 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$line" ]; then
    line="no tests ran"
    status=1
  else
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of [0-9]+.*/\1/' <<<"$line")
    out_of=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    total_tests=$((total_tests + out_of))
    total_failed=$((total_failed + failed))
  fi
  summaries+=("$(printf '%-9s %s' "$name:" "$line")")
  [ "$status" -eq 0 ] || failed_steps+=("tests of $name")
}

# Every target is tried, so one broken target does not hide the others' results.
for target in native asan i386 windows; do
  if build_target "$target"; then
    run_suite "$target"
  else
    failed_steps+=("build of $target")
    summaries+=("$(printf '%-9s %s' "$target:" "not built")")
  fi
done

# The web reporter's thread hand-over, under ThreadSanitizer (its own build of that test).
echo "== test tsan (build-tsan)"
tsan_log="$CORVID_ROOT/build-tsan.log"
bash "$CORVID_ROOT/tests/webstatus/run-tsan.sh" "$CORVID_ROOT/build-tsan" 2>&1 | tee "$tsan_log"
tsan_status=${PIPESTATUS[0]}
tsan_line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$tsan_log" | tail -n 1 || true)
if [ -n "$tsan_line" ]; then
  total_tests=$((total_tests + $(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$tsan_line")))
  total_failed=$((total_failed + $(sed -E 's/.* ([0-9]+) tests? failed out of [0-9]+.*/\1/' <<<"$tsan_line")))
else
  tsan_line="no tests ran"
  tsan_status=1
fi
summaries+=("$(printf '%-9s %s' "tsan:" "$tsan_line")")
[ "$tsan_status" -eq 0 ] || failed_steps+=("tests of tsan")

# The readers of outside input, fuzzed briefly (fuzz/run-fuzz.sh; 8 s a target by default).
echo "== test fuzz (build-fuzz)"
fuzz_log="$CORVID_ROOT/build-fuzz.log"
bash "$CORVID_ROOT/fuzz/run-fuzz.sh" "${CORVID_FUZZ_SECONDS:-8}" 2>&1 | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
fuzz_line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$fuzz_log" | tail -n 1 || true)
if [ -n "$fuzz_line" ]; then
  total_tests=$((total_tests + $(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$fuzz_line")))
  total_failed=$((total_failed + $(sed -E 's/.* ([0-9]+) tests? failed out of [0-9]+.*/\1/' <<<"$fuzz_line")))
else
  fuzz_line="no tests ran"
  fuzz_status=1
fi
summaries+=("$(printf '%-9s %s' "fuzz:" "$fuzz_line")")
[ "$fuzz_status" -eq 0 ] || failed_steps+=("tests of fuzz")

echo
echo "== summary ($(( $(date +%s) - started )) s)"
for line in "${summaries[@]}"; do echo "$line"; done
for step in "${failed_steps[@]}"; do echo "FAILED: $step"; done
if [ "$total_tests" -gt 0 ]; then
  echo "$(( (total_tests - total_failed) * 100 / total_tests ))% tests passed, $total_failed tests failed out of $total_tests"
fi
[ ${#failed_steps[@]} -eq 0 ]
