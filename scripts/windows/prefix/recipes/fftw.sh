# FFTW 3, double precision, with SIMD codelets. WITH_OUR_MALLOC: FFTW's own
# aligned allocator (MinGW lacks memalign). No threads library: the product
# runs its transforms on its own threads (and FFTW's threads library does not
# link as a DLL here).
build() {
  mql_cmake -DBUILD_SHARED_LIBS=ON -DBUILD_TESTS=OFF -DENABLE_THREADS=OFF \
    -DENABLE_SSE2=ON -DENABLE_AVX=ON -DENABLE_AVX2=ON \
    -DCMAKE_C_FLAGS="-DWITH_OUR_MALLOC"
}
