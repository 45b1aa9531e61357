# Google Benchmark, static (the benchmarks of bench/). Outside a git checkout it
# cannot tell its own version: it gets the upstream one, as Debian's build does.
build() {
  local upstream
  upstream="$(dpkg-parsechangelog -l debian/changelog -S Version | sed 's/-[^-]*$//')"
  mql_cmake -DGIT_VERSION="$upstream" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF -DBUILD_SHARED_LIBS=OFF
}
