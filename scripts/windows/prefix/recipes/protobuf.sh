# protobuf's runtime, static. No protoc is built: Debian's /usr/bin/protoc is the
# same version and serves code generation through an imported target.
build() {
  mql_cmake -DBUILD_SHARED_LIBS=OFF -Dprotobuf_BUILD_TESTS=OFF \
    -Dprotobuf_BUILD_PROTOC_BINARIES=OFF -Dprotobuf_BUILD_LIBPROTOC=OFF \
    -Dprotobuf_WITH_ZLIB=OFF -Dprotobuf_INSTALL=ON
  cat >>"$P/lib/cmake/protobuf/protobuf-config.cmake" <<'CMAKE'

# The code generator runs on the build machine: Debian's protoc of the same version.
if(NOT TARGET protobuf::protoc)
  add_executable(protobuf::protoc IMPORTED)
  set_target_properties(protobuf::protoc PROPERTIES IMPORTED_LOCATION /usr/bin/protoc)
endif()
CMAKE
}
