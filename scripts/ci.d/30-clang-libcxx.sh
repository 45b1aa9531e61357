#!/usr/bin/env bash
# macOS as far as this machine reaches: every product source compiled with Clang
# against LLVM's C++ library (-stdlib=libc++, the C++ library of macOS), warnings
# in our code as errors. Compile only: Debian's Qt and gRPC are built against
# GCC's C++ library, so nothing links. LLVM's C++ library 14 here lacks what
# Apple's lacks before macOS 26 (std::from_chars for double), so a use of it
# fails here as it would there; the macOS preset's deployment target (13.3)
# cannot be applied to a Linux target, so Apple's availability markings are not
# checked.
# Usage: 30-clang-libcxx.sh ROOT BUILD   (builds into BUILD/clang-libcxx)
set -euo pipefail

ROOT="${1:?usage: $0 ROOT BUILD}"
BUILD="${2:?usage: $0 ROOT BUILD}"
OUT="$BUILD/clang-libcxx"
JOBS="${MQL_JOBS:-$(nproc)}"

say() { printf '[clang-libcxx] %s\n' "$*" >&2; }

for tool in clang clang++; do
  if ! command -v "$tool" >/dev/null; then
    say "FAILED: $tool is missing (clang, libc++-dev and libc++abi-dev are in scripts/packages.txt)"
    exit 1
  fi
done

mkdir -p "$OUT"
say "configuring with Clang and libc++"
if ! CC=clang CXX=clang++ cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-stdlib=libc++" -DMQL_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=OFF \
    -DMQL_CORE_LINK_CHECK=OFF \
    >"$OUT.configure.log" 2>&1; then
  cat "$OUT.configure.log" >&2
  say "FAILED: configure"
  exit 1
fi

# The object files of the product's targets: the core and interface libraries,
# the application and the command line.
mapfile -t objects < <(ninja -C "$OUT" -t targets all |
  sed -nE 's#^((cli/)?CMakeFiles/(mql_core|mql_gui|Marquell|marquell-loudness)\.dir/[^:]+\.(cpp|cc)\.o):.*#\1#p' | sort -u)
if [ "${#objects[@]}" -lt 100 ]; then
  say "FAILED: only ${#objects[@]} product objects found"
  exit 1
fi
say "compiling ${#objects[@]} product sources"
if ! ninja -C "$OUT" -j "$JOBS" -k 0 "${objects[@]}" >"$OUT.build.log" 2>&1; then
  grep -E "error|warning" "$OUT.build.log" | head -60 >&2
  say "FAILED: see $OUT.build.log"
  exit 1
fi
say "passed"
