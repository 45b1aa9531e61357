# The logos and the look's small images are SVG drawings, drawn into PNGs at 1x,
# 2x and 3x while building (render_svg.cmake with rsvg-convert), so the programs
# need no SVG renderer (Qt's SVG module is not built for every platform).
find_program(MQL_RSVG_CONVERT rsvg-convert
  DOC "rsvg-convert, which draws the logos and the look's images into PNGs at build time")
if(NOT MQL_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing: it draws the logos and the look's images at build time "
                      "(Debian: librsvg2-bin, in scripts/packages.txt; Homebrew: librsvg; MSYS2: "
                      "mingw-w64-x86_64-librsvg), or set MQL_RSVG_CONVERT")
endif()
set(MQL_RENDER_SVG_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/render_svg.cmake)

# mql_render_svg(<files_var> SOURCE <drawing.svg> OUTPUT <folder/name> [HEIGHT <px at 1x>]
#                [RECOLOUR white|plate COLOUR <#rrggbb>])
# A build step that writes <name>.png, <name>@2x.png and <name>@3x.png (see
# render_svg.cmake); appends the three files to <files_var>.
function(mql_render_svg files_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;OUTPUT;HEIGHT;RECOLOUR;COLOUR" "")
  set(outputs ${arg_OUTPUT}.png ${arg_OUTPUT}@2x.png ${arg_OUTPUT}@3x.png)
  get_filename_component(name ${arg_OUTPUT} NAME)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -DRSVG=${MQL_RSVG_CONVERT} -DSVG=${arg_SOURCE} -DOUT=${arg_OUTPUT}
            -DWORK=${CMAKE_BINARY_DIR}/art-drawings "-DHEIGHT=${arg_HEIGHT}" "-DRECOLOUR=${arg_RECOLOUR}"
            "-DCOLOUR=${arg_COLOUR}" -P ${MQL_RENDER_SVG_SCRIPT}
    DEPENDS ${arg_SOURCE} ${MQL_RENDER_SVG_SCRIPT}
    COMMENT "Drawing ${name} at 1x, 2x and 3x"
    VERBATIM)
  set(${files_var} ${${files_var}} ${outputs} PARENT_SCOPE)
endfunction()
