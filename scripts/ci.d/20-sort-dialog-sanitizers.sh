#!/usr/bin/env bash
# The sort dialog's lists under AddressSanitizer, in a configuration of its own:
# the drag between the destination tree and the unsorted panel while a scan's
# result refills them, and the dialog's other tests around the drag and the
# transfer. A drop that wrote through an item deleted by the refill shows here as
# a heap-use-after-free, where the ordinary build may pass by luck.
# Leak checking is off: Qt and gRPC keep process-wide objects until exit.
# It builds the whole application a second time, so it runs when asked for:
#   MQL_SORT_SANITIZE=1 ./run test
# Usage: 20-sort-dialog-sanitizers.sh ROOT BUILD   (builds into BUILD/sort-sanitize)
set -euo pipefail

if [ "${MQL_SORT_SANITIZE:-0}" != "1" ]; then
  printf '[sort-sanitize] skipped (MQL_SORT_SANITIZE=1 runs it)\n' >&2
  exit 0
fi

ROOT="${1:?usage: $0 ROOT BUILD}"
BUILD="${2:?usage: $0 ROOT BUILD}"
OUT="$BUILD/sort-sanitize"
JOBS="${MQL_JOBS:-$(nproc)}"

say() { printf '[sort-sanitize] %s\n' "$*" >&2; }

FLAGS="-fsanitize=address -fno-omit-frame-pointer"
say "AddressSanitizer: building the sort tests"
cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$FLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$FLAGS" >/dev/null
cmake --build "$OUT" -j "$JOBS" --target sorting_ui_tests mql_resources

status=0
(
  cd "$OUT"
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS="detect_leaks=0:detect_odr_violation=0:abort_on_error=1:halt_on_error=1"
  ./sorting_ui_tests --gtest_filter='FolderTreeDrag.*:SortDialog.AScanResultDuringADrag*:SortDialog.EscapeDuringATransfer*:SortDialog.CancelWhileScanning*'
) || status=1

if [ "$status" -ne 0 ]; then
  say "FAILED"
else
  say "passed"
fi
exit "$status"
