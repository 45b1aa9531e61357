# Debian has no gettext for MinGW: a stand-in whose lookups answer the
# untranslated text (libintl/), so glib builds with nls.
build() {
  mql_autotools_env
  mkdir -p "$P/include" "$P/lib"
  $CC -O2 -c "$HERE/libintl/libintl.c" -o "$B/libintl.o"
  $AR rcs "$P/lib/libintl.a" "$B/libintl.o"
  install -m 644 "$HERE/libintl/libintl.h" "$P/include/libintl.h"
}
