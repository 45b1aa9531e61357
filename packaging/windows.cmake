# Windows: one folder, packed as a ZIP (`cpack -G ZIP`, or the "windows" package
# preset). Everything sits beside the programs, as Qt's deployment tool lays it out:
#   Marquell.exe, marquell-loudness.exe     the programs (the core is linked in)
#   *.dll, platforms/, styles/, tls/, ...   Qt (windeployqt) and the other libraries
#   resources/                              the resource folder: Marquell.ico, logos,
#                                           root certificates, terms, libvoxa.dll
set(MQL_INSTALL_RESOURCE_DIR resources)

install(TARGETS Marquell marquell-loudness
  RUNTIME DESTINATION .
  # The libraries of the package set (vcpkg) the programs load; Windows' own stay out.
  RUNTIME_DEPENDENCIES
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES ".*[/\\\\][Ss]ystem32[/\\\\].*"
    DIRECTORIES $<TARGET_FILE_DIR:Qt6::Core> ${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin)
install(TARGETS voxa RUNTIME DESTINATION ${MQL_INSTALL_RESOURCE_DIR})
mql_install_resources(${MQL_INSTALL_RESOURCE_DIR})
# Qt's deployment tool adds the plugins (platform, styles, image formats, TLS)
# and Qt's own libraries beside the programs.
mql_install_qt_deployment(windeployqt --release --no-translations --no-opengl-sw
  --dir "\${CMAKE_INSTALL_PREFIX}"
  "\${CMAKE_INSTALL_PREFIX}/Marquell.exe" "\${CMAKE_INSTALL_PREFIX}/marquell-loudness.exe")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Marquell)
set(CPACK_PACKAGE_FILE_NAME Marquell-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_ICON ${CMAKE_SOURCE_DIR}/resources/Marquell.ico)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
include(CPack)
