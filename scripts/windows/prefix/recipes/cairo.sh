# cairo 1.16 (autotools) with the Win32 surface and fonts, PNG and PDF; no
# freetype/fontconfig. Debian's patches touch configure.ac: the shipped
# generated files are made newer so make does not run autotools again. cairo
# compiles with _FORTIFY_SOURCE, which needs libssp on MinGW (without it libtool
# quietly builds only the static library). Only src/ is built.
build() {
  touch aclocal.m4; sleep 1
  find . -name Makefile.in -exec touch {} +
  touch configure config.h.in 2>/dev/null || true
  mql_autotools_env
  export LDFLAGS="-L$P/lib -L$MQL_GCC_RUNTIME"
  export LIBS="-lssp"
  ./configure --host=$MQL_TRIPLE --prefix="$P" --enable-shared --disable-static \
    --enable-win32 --enable-win32-font --disable-ft --disable-fc \
    --disable-xlib --disable-xcb --disable-xlib-xrender --disable-quartz \
    --enable-png --enable-pdf --enable-ps --enable-svg --disable-script \
    --disable-interpreter --disable-trace --disable-gobject --disable-full-testing \
    --disable-gtk-doc --disable-valgrind --disable-symbol-lookup
  make -C src -j "$J"
  make -C src install
}
