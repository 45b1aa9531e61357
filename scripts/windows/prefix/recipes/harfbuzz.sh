# HarfBuzz with glib and GDI; no freetype, cairo or ICU.
build() {
  mql_meson -Dglib=enabled -Dgobject=disabled -Dgdi=enabled -Dfreetype=disabled \
    -Dcairo=disabled -Dchafa=disabled -Dicu=disabled -Dgraphite=disabled \
    -Ddirectwrite=disabled -Dtests=disabled -Dintrospection=disabled -Ddocs=disabled \
    -Dbenchmark=disabled
}
