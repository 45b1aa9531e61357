# macOS: the application bundle Marquell.app in a disk image (`cpack -G
# DragNDrop`, or the "macos" package preset):
#   Marquell.app/Contents/Info.plist           bundle identifier com.brackwater.marquell
#   Marquell.app/Contents/MacOS/Marquell, marquell-loudness
#   Marquell.app/Contents/Frameworks/          the core library, Qt and the other
#                                              libraries (macdeployqt)
#   Marquell.app/Contents/Resources/           the resource folder: Marquell.icns,
#                                              Marquell.ico, logos, root certificates,
#                                              terms, libvoxa.dylib
set(MQL_BUNDLE_CONTENTS Marquell.app/Contents)
set(MQL_INSTALL_RESOURCE_DIR ${MQL_BUNDLE_CONTENTS}/Resources)

set(MQL_ICNS ${CMAKE_CURRENT_SOURCE_DIR}/macos/Marquell.icns) # drawn by app/art/make_icon.sh
target_sources(Marquell PRIVATE ${MQL_ICNS})
set_source_files_properties(${MQL_ICNS} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
set_target_properties(Marquell PROPERTIES
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_SOURCE_DIR}/macos/Info.plist.in
  MACOSX_BUNDLE_GUI_IDENTIFIER com.brackwater.marquell
  MACOSX_BUNDLE_BUNDLE_NAME Marquell
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
  MACOSX_BUNDLE_ICON_FILE Marquell.icns
  MACOSX_BUNDLE_COPYRIGHT "Brackwater"
  INSTALL_RPATH "@executable_path/../Frameworks")
set_target_properties(marquell-loudness PROPERTIES INSTALL_RPATH "@executable_path/../Frameworks")
set_target_properties(mql_core PROPERTIES INSTALL_NAME_DIR "@rpath")

install(TARGETS Marquell BUNDLE DESTINATION .)
install(TARGETS marquell-loudness RUNTIME DESTINATION ${MQL_BUNDLE_CONTENTS}/MacOS)
install(TARGETS mql_core LIBRARY DESTINATION ${MQL_BUNDLE_CONTENTS}/Frameworks)
install(TARGETS voxa LIBRARY DESTINATION ${MQL_INSTALL_RESOURCE_DIR})
mql_install_resources(${MQL_INSTALL_RESOURCE_DIR})
# Qt's deployment tool copies Qt, its plugins and every other library the
# programs load into the bundle and points the programs at them.
mql_install_qt_deployment(macdeployqt "\${CMAKE_INSTALL_PREFIX}/Marquell.app"
  "-executable=\${CMAKE_INSTALL_PREFIX}/${MQL_BUNDLE_CONTENTS}/MacOS/marquell-loudness" -always-overwrite)

set(CPACK_GENERATOR DragNDrop)
set(CPACK_PACKAGE_NAME Marquell)
set(CPACK_PACKAGE_FILE_NAME Marquell-${PROJECT_VERSION}-macos)
set(CPACK_DMG_VOLUME_NAME Marquell)
set(CPACK_DMG_FORMAT UDZO)
set(CPACK_PACKAGE_ICON ${MQL_ICNS})
include(CPack)
