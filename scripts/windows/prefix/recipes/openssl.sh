# OpenSSL's libraries, static, for gRPC (Qt uses schannel).
build() {
  ./Configure mingw64 no-shared no-tests no-engine no-module \
    CC=$MQL_TRIPLE-gcc-posix AR=$MQL_TRIPLE-ar RANLIB=$MQL_TRIPLE-ranlib RC=$MQL_TRIPLE-windres \
    --prefix="$P" --libdir=lib --openssldir="$P/ssl"
  make -j "$J" build_libs
  make install_dev
}
