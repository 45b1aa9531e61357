# Windows: one folder, packed as a ZIP (`cpack -G ZIP`, or the "windows" package
# preset). Everything sits beside the programs, as Qt's deployment tool lays it out:
#   Marquell.exe, marquell-loudness.exe     the programs (the core is linked in)
#   *.dll, platforms/, styles/, tls/, ...   Qt (windeployqt) and the other libraries
#   resources/                              the resource folder: Marquell.ico, logos,
#                                           root certificates, terms, libvoxa.dll
set(MQL_INSTALL_RESOURCE_DIR resources)

if(CMAKE_CROSSCOMPILING)
  # Built on Debian with MinGW-w64 (the windows-mingw preset): CMake's runtime
  # dependency search and Qt's deployment tool are not there. The libraries come
  # from the programs' imports instead (packaging/windows_dlls.cmake).
  install(TARGETS Marquell marquell-loudness RUNTIME DESTINATION .)
else()
  install(TARGETS Marquell marquell-loudness
    RUNTIME DESTINATION .
    # The libraries of the package set (vcpkg) the programs load; Windows' own stay out.
    RUNTIME_DEPENDENCIES
      PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
      POST_EXCLUDE_REGEXES ".*[/\\\\][Ss]ystem32[/\\\\].*"
      DIRECTORIES $<TARGET_FILE_DIR:Qt6::Core> ${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin)
endif()
install(TARGETS voxa RUNTIME DESTINATION ${MQL_INSTALL_RESOURCE_DIR})
mql_install_resources(${MQL_INSTALL_RESOURCE_DIR})
if(CMAKE_CROSSCOMPILING)
  # Qt's plugins the programs load, then every library the programs, plugins and
  # libvoxa import, followed through the imports of what is copied (objdump -p),
  # from the dependency prefix and MinGW's runtime folders; what none of them
  # holds is Windows' own.
  get_target_property(mql_qtcore_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT mql_qtcore_dll)
    get_target_property(mql_qtcore_dll Qt6::Core IMPORTED_LOCATION)
  endif()
  get_filename_component(mql_qt_bin "${mql_qtcore_dll}" DIRECTORY)
  find_program(MQL_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
  install(CODE "
    set(MQL_OBJDUMP \"${MQL_MINGW_OBJDUMP}\")
    set(MQL_QT_PLUGIN_DIR \"${mql_qt_bin}/../plugins\")
    set(MQL_QT_PLUGINS platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll
        styles/qwindowsvistastyle.dll imageformats tls)
    set(MQL_DLL_SEARCH_DIRS \"${mql_qt_bin}\" \"${MQL_WINDOWS_PREFIX}/bin\"
        /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows_dlls.cmake\")
  ")
else()
  # Qt's deployment tool adds the plugins (platform, styles, image formats, TLS)
  # and Qt's own libraries beside the programs.
  mql_install_qt_deployment(windeployqt --release --no-translations --no-opengl-sw
    --dir "\${CMAKE_INSTALL_PREFIX}"
    "\${CMAKE_INSTALL_PREFIX}/Marquell.exe" "\${CMAKE_INSTALL_PREFIX}/marquell-loudness.exe")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Marquell)
set(CPACK_PACKAGE_FILE_NAME Marquell-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_ICON ${CMAKE_SOURCE_DIR}/resources/Marquell.ico)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
include(CPack)
