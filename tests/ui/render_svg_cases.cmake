# The build's drawing step (ui/art/render_svg.cmake) on planted drawings:
# cmake -DRSVG=<rsvg-convert> -DSCRIPT=<render_svg.cmake> -DWORK=<scratch folder> -P
# Sizes at 1x, 2x and 3x (read from the PNG headers), the recoloured drawing the
# step hands to rsvg-convert, and a file that is no drawing.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# name | drawing | HEIGHT | RECOLOUR | COLOUR | width x height at 1x
set(plate [[<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50" viewBox="0 0 200 50">
  <rect x="0" y="0" width="200" height="50" style="fill: #fff"/>
  <rect x="100" y="0" width="100" height="50"/>
</svg>]])
set(white [[<svg xmlns="http://www.w3.org/2000/svg" width="176" height="48">
  <path fill="#ffffff" d="M4 6 L14 6 L14 10 Z"/>
  <path fill="none" stroke="#fff" stroke-width="3" d="M13 19 L35 19"/>
</svg>]])
set(view_box [[<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 12"><rect width="24" height="12"/></svg>]])
set(decimal [[<svg
  xmlns="http://www.w3.org/2000/svg" width="10.5px" height="3"><rect width="10" height="3"/></svg>]])

function(run name drawing height recolour colour)
  file(WRITE ${WORK}/${name}.svg "${drawing}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DRSVG=${RSVG} -DSVG=${WORK}/${name}.svg -DOUT=${WORK}/out/${name}
                          -DWORK=${WORK}/drawn -DHEIGHT=${height} -DRECOLOUR=${recolour} -DCOLOUR=${colour}
                          -P ${SCRIPT}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(result ${result} PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

function(png_size file out)
  file(READ ${file} hex OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${hex}" 0 8 w)
  string(SUBSTRING "${hex}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out} "${w}x${h}" PARENT_SCOPE)
endfunction()

function(expect_sizes name width height)
  foreach(scale 1 2 3)
    set(png ${WORK}/out/${name}.png)
    if(scale GREATER 1)
      set(png ${WORK}/out/${name}@${scale}x.png)
    endif()
    math(EXPR w "${width} * ${scale}")
    math(EXPR h "${height} * ${scale}")
    if(NOT EXISTS ${png})
      string(APPEND failures "${name}: no ${png}\n")
      continue()
    endif()
    png_size(${png} got)
    if(NOT got STREQUAL "${w}x${h}")
      string(APPEND failures "${name} at ${scale}x: ${got}, expected ${w}x${h}\n")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A white plate dropped and the drawing's fill given: 72 high, 288 wide.
run(plate "${plate}" 72 plate "#484848")
expect_sizes(plate 288 72)
file(READ ${WORK}/drawn/plate.svg drawn)
if(NOT drawn MATCHES "<svg fill=\"#484848\" xmlns" OR drawn MATCHES "fill: #fff" OR NOT drawn MATCHES "fill: none")
  string(APPEND failures "plate: recoloured drawing wrong:\n${drawn}\n")
endif()

# White as a quoted "#ffffff" and as "#fff" both take the colour; 40 high is
# 146.67 wide, truncated.
run(white "${white}" 40 white "#7f7f7f")
expect_sizes(white 146 40)
file(READ ${WORK}/drawn/white.svg drawn)
if(drawn MATCHES "#fff" OR NOT drawn MATCHES "fill=\"#7f7f7f\"" OR NOT drawn MATCHES "stroke=\"#7f7f7f\"")
  string(APPEND failures "white: recoloured drawing wrong:\n${drawn}\n")
endif()

# No size but a viewBox, no height asked for: the drawing's own size.
run(view_box "${view_box}" "" "" "")
expect_sizes(view_box 24 12)

# Decimal sizes and a unit, an svg tag over two lines.
run(decimal "${decimal}" 6 "" "")
expect_sizes(decimal 21 6)

# Not a drawing: the step fails, names the file and leaves no image.
run(not_a_drawing "not a drawing" 40 "" "")
if(result EQUAL 0 OR NOT output MATCHES "not_a_drawing\\.svg:[ \t\r\n]+no[ \t\r\n]+svg[ \t\r\n]+element" OR EXISTS ${WORK}/out/not_a_drawing.png)
  string(APPEND failures "not a drawing: exit ${result}, ${output}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every drawing case passed")
