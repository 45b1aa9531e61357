#!/usr/bin/env bash
# libvoxa under the sanitizers, in configurations of its own:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer, every libvoxa test,
#         built for the baseline instruction set (the ordinary build runs the
#         AVX2 variants of the hot loops, so both are checked bit for bit)
#   tsan  ThreadSanitizer, several instances on several threads at once
# The tests are built without optimisation to keep the build short; the
# library itself is always optimised (its own -O3).
# Usage: 10-libvoxa-sanitizers.sh ROOT BUILD   (builds into BUILD/voxa-sanitize)
set -euo pipefail

ROOT="${1:?usage: $0 ROOT BUILD}"
BUILD="${2:?usage: $0 ROOT BUILD}"
OUT="$BUILD/voxa-sanitize"
JOBS="${MQL_JOBS:-$(nproc)}"

say() { printf '[voxa-sanitize] %s\n' "$*" >&2; }

configure() {  # dir flags
  local dir="$1" flags="$2"
  cmake -S "$ROOT/libvoxa" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
}

status=0

say "AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -DVOXA_NO_CLONES"
configure "$OUT/asan" "$ASAN_FLAGS"
cmake --build "$OUT/asan" -j "$JOBS" --target voxa voxa_tests voxa_thread_check
(
  cd "$OUT/asan"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest -j "$JOBS" --output-on-failure --timeout 600
) || status=1

say "ThreadSanitizer"
configure "$OUT/tsan" "-fsanitize=thread -DVOXA_NO_CLONES"
cmake --build "$OUT/tsan" -j "$JOBS" --target voxa_thread_check
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$OUT/tsan/tests/voxa_thread_check" || status=1

if [ "$status" -ne 0 ]; then
  say "FAILED"
else
  say "passed"
fi
exit "$status"
