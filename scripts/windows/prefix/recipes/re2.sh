# RE2, static. Debian's source leaves out the generated Unicode tables; they are
# made again from Debian's unicode-data (Debian's patch points re2 there).
build() {
  perl re2/make_perl_groups.pl >re2/perl_groups.cc
  python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc
  python3 re2/make_unicode_groups.py >re2/unicode_groups.cc
  mql_cmake -DBUILD_SHARED_LIBS=OFF -DRE2_BUILD_TESTING=OFF -DCMAKE_CXX_STANDARD=17
}
