# GLib, GObject, GIO as DLLs (for harfbuzz and pango).
build() {
  mql_meson -Dnls=enabled -Dtests=false -Dinstalled_tests=false -Dman=false -Dgtk_doc=false \
    -Dlibmount=disabled -Dselinux=disabled -Dxattr=false -Dsysprof=disabled \
    -Dlibelf=disabled -Dglib_debug=disabled \
    -Dc_args="-I$P/include -Wno-error=format-nonliteral"
}
