# c-ares, static. Debian's security patch for inet_net_pton uses glibc's
# INADDRSZ; MinGW knows the NS_ spelling.
build() {
  sed -i 's/\bINADDRSZ\b/NS_INADDRSZ/g' src/lib/inet_net_pton.c
  mql_cmake -DCARES_STATIC=ON -DCARES_SHARED=OFF -DCARES_BUILD_TOOLS=OFF \
    -DCARES_BUILD_TESTS=OFF -DCARES_INSTALL=ON
}
