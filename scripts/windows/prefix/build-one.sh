#!/usr/bin/env bash
# One package of the prefix (called by build-prefix.sh): unpacks its Debian
# source, applies the patches of patches/NAME/, runs recipes/NAME.sh, and writes
# the processor time it took to CPU_FILE.
#
#   build-one.sh NAME DSC|- SRC_DIR BUILD_DIR PREFIX JOBS CPU_FILE
set -euo pipefail
name="$1" dsc="$2" src="$3" build_dir="$4" prefix="$5" jobs="$6" cpu_file="$7"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "$dsc" != "-" ]; then
  dpkg-source -x "$dsc" "$src"
else
  mkdir -p "$src"
fi
cd "$src"
if [ -d "$HERE/patches/$name" ]; then
  while IFS= read -r p; do
    echo "applying $(basename "$p")"
    patch -p1 <"$p"
  done < <(find "$HERE/patches/$name" -name '*.patch' | LC_ALL=C sort)
fi
mkdir -p "$build_dir"
export SRC="$src" B="$build_dir" P="$prefix" J="$jobs" HERE
export TC="$prefix/share/marquell/mingw-w64-posix.cmake" CROSS="$prefix/share/marquell/meson-cross.ini"
. "$HERE/lib.sh"
. "$HERE/recipes/$name.sh"
build
# Processor time of everything the recipe ran (this shell's own and its children's).
times >"$cpu_file"
