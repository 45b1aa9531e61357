build() {
  mql_cmake -DJSON_BuildTests=OFF -DJSON_Install=ON
}
