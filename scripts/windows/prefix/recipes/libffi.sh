# libffi, static, for glib.
build() {
  mql_autotools_env
  cd "$B"
  "$SRC/configure" --host=$MQL_TRIPLE --prefix="$P" --disable-shared --enable-static \
    --disable-docs --disable-multi-os-directory
  make -j "$J"
  make install
}
