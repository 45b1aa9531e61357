# Helpers for the package recipes (recipes/NAME.sh). Each recipe runs in its own
# shell with these variables set by build-prefix.sh:
#   SRC    the unpacked Debian source (Debian's patches applied)
#   B      an empty build folder
#   P      the prefix being filled
#   J      parallel jobs
#   TC     the CMake toolchain file (the prefix's copy)
#   CROSS  the meson cross file
#   HERE   this folder (patches/ and the libintl stub)
# and defines build(), run with the current folder at $SRC.

MQL_TRIPLE=x86_64-w64-mingw32
MQL_GCC_RUNTIME=/usr/lib/gcc/$MQL_TRIPLE/12-posix

export PKG_CONFIG_LIBDIR="$P/lib/pkgconfig:$P/share/pkgconfig:/usr/$MQL_TRIPLE/lib/pkgconfig"
export PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR

# CMake project at $SRC (or $SRC/$1 when the first argument is a folder name
# beginning with ./), release build, installed into the prefix.
mql_cmake() {
  local dir="$SRC"
  if [ "${1:-}" != "${1#./}" ]; then dir="$SRC/${1#./}"; shift; fi
  cmake -S "$dir" -B "$B" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TC" -DMQL_WINDOWS_PREFIX="$P" \
    -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_PREFIX_PATH="$P" \
    -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$B" -j "$J"
  cmake --install "$B"
}

mql_meson() {
  meson setup "$B" "$SRC" --cross-file "$CROSS" --prefix "$P" --libdir lib \
    --buildtype release --wrap-mode nodownload -Ddefault_library=shared "$@"
  ninja -C "$B" -j "$J"
  meson install -C "$B" --no-rebuild
}

# Autotools: the compilers and search paths for a --host build.
mql_autotools_env() {
  export CC="$MQL_TRIPLE-gcc-posix" CXX="$MQL_TRIPLE-g++-posix"
  export AR="$MQL_TRIPLE-ar" RANLIB="$MQL_TRIPLE-ranlib" STRIP="$MQL_TRIPLE-strip"
  export WINDRES="$MQL_TRIPLE-windres" RC="$MQL_TRIPLE-windres" DLLTOOL="$MQL_TRIPLE-dlltool"
  export NM="$MQL_TRIPLE-nm" OBJDUMP="$MQL_TRIPLE-objdump"
  export CPPFLAGS="-I$P/include" LDFLAGS="-L$P/lib"
}
