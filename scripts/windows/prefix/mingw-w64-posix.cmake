# CMake toolchain for Windows x86-64 with Debian's MinGW-w64 compilers (posix
# thread model). The dependency prefix is MQL_WINDOWS_PREFIX (cache variable or
# environment). Used for the dependency prefix and for the project itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mql_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mql_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mql_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_mql_triple}-windres)
set(CMAKE_AR ${_mql_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mql_triple}-ranlib CACHE FILEPATH "")

if(NOT MQL_WINDOWS_PREFIX AND DEFINED ENV{MQL_WINDOWS_PREFIX})
  set(MQL_WINDOWS_PREFIX "$ENV{MQL_WINDOWS_PREFIX}")
endif()
if(NOT MQL_WINDOWS_PREFIX)
  # The prefix's own copy of this file lives in <prefix>/share/marquell.
  get_filename_component(MQL_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()
set(MQL_WINDOWS_PREFIX "${MQL_WINDOWS_PREFIX}" CACHE PATH "Windows dependency prefix")
# try_compile projects read the toolchain again: hand them the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MQL_WINDOWS_PREFIX)
set(ENV{MQL_WINDOWS_PREFIX} "${MQL_WINDOWS_PREFIX}")

set(CMAKE_FIND_ROOT_PATH /usr/${_mql_triple} ${MQL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target only.
set(ENV{PKG_CONFIG_LIBDIR} "${MQL_WINDOWS_PREFIX}/lib/pkgconfig:${MQL_WINDOWS_PREFIX}/share/pkgconfig:/usr/${_mql_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# OpenSSL is a static library in the prefix (gRPC's transport): its users need
# the Windows socket and crypto libraries, which FindOpenSSL adds in this mode.
set(OPENSSL_USE_STATIC_LIBS TRUE)
