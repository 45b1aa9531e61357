# Pango on cairo with the Win32 font backend.
build() {
  mql_meson -Dintrospection=disabled -Dfontconfig=disabled -Dfreetype=disabled \
    -Dxft=disabled -Dlibthai=disabled -Dcairo=enabled -Dgtk_doc=false \
    -Dinstall-tests=false -Dsysprof=disabled
}
