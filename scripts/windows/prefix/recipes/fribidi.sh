build() {
  mql_meson -Ddocs=false
}
