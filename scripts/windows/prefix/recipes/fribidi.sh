build() {
  mql_meson -Ddocs=false -Dtests=false -Dbin=false
}
