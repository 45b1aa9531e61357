# What the Linux, Windows and macOS installations share: the resource folder's
# contents and Qt's deployment tool step.

# Installs the resource folder's contents into `destination`: the source tree's
# resources/, the logos drawn by the build and the root certificates.
function(mql_install_resources destination)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${destination})
  install(FILES ${MQL_LOGO_FILES} DESTINATION ${destination})
  if(TARGET mql_root_certificates)
    install(FILES ${MQL_BUILD_RESOURCE_DIR}/cacert.pem DESTINATION ${destination})
  else()
    message(WARNING "No root certificate bundle: the installed update check will stay silent")
  endif()
endfunction()

# Runs Qt's deployment tool `tool` (windeployqt, macdeployqt), found beside
# Qt's own programs, at install time with the arguments that follow; an
# argument may name the install folder as \${CMAKE_INSTALL_PREFIX}. It copies
# Qt, its plugins and the other libraries the programs load into the package.
function(mql_install_qt_deployment tool)
  get_target_property(qmake Qt6::qmake IMPORTED_LOCATION)
  get_filename_component(qt_bin "${qmake}" DIRECTORY)
  find_program(MQL_QT_DEPLOY_TOOL ${tool} HINTS "${qt_bin}" REQUIRED)
  set(command "\"${MQL_QT_DEPLOY_TOOL}\"")
  foreach(arg IN LISTS ARGN)
    string(APPEND command " \"${arg}\"")
  endforeach()
  install(CODE "execute_process(COMMAND ${command} COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
