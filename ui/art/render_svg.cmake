# Draws an SVG file into PNGs at 1x, 2x and 3x with rsvg-convert, recoloured
# first where asked (the build's step for the logos and the look's images, so
# the programs need no SVG renderer):
#
#   cmake -DRSVG=<rsvg-convert> -DSVG=<drawing> -DOUT=<folder/name> -DWORK=<scratch folder>
#         [-DHEIGHT=<pixels at 1x>] [-DRECOLOUR=white|plate -DCOLOUR=#rrggbb] -P render_svg.cmake
#
# Writes <OUT>.png, <OUT>@2x.png and <OUT>@3x.png. The 1x image is HEIGHT pixels
# high (without HEIGHT, the drawing's own height) and the drawing's width in
# proportion, truncated; the 2x and 3x images are exactly twice and three times
# that size, so each shows at the same size on its screen.
#   RECOLOUR white: the drawing's white (every quoted "#ffffff", then every
#     remaining "#fff") becomes COLOUR.
#   RECOLOUR plate: the white backing plate drops away (every "fill: #fff"
#     becomes "fill: none") and the drawing takes COLOUR as its fill
#     (fill="COLOUR" on its svg element).
cmake_minimum_required(VERSION 3.25)

foreach(var RSVG SVG OUT WORK)
  if(NOT ${var})
    message(FATAL_ERROR "render_svg.cmake: ${var} is not set")
  endif()
endforeach()
file(READ ${SVG} text)

# The drawing's own size: the svg element's width and height, else its viewBox.
string(REGEX MATCH "<svg[ \t\r\n][^>]*>" tag "${text}")
if(NOT tag)
  message(FATAL_ERROR "${SVG}: no svg element")
endif()
# A decimal number as thousandths (CMake's arithmetic is integer only).
function(thousandths out value)
  if(NOT value MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    message(FATAL_ERROR "${SVG}: size \"${value}\" is not a plain number")
  endif()
  set(fraction "${CMAKE_MATCH_3}000")
  string(SUBSTRING "${fraction}" 0 3 fraction)
  math(EXPR v "${CMAKE_MATCH_1} * 1000 + 1${fraction} - 1000")
  set(${out} ${v} PARENT_SCOPE)
endfunction()
set(own_width "")
set(own_height "")
if(tag MATCHES "[ \t\r\n]width=\"([0-9.]+)(px)?\"")
  set(own_width "${CMAKE_MATCH_1}")
endif()
if(tag MATCHES "[ \t\r\n]height=\"([0-9.]+)(px)?\"")
  set(own_height "${CMAKE_MATCH_1}")
endif()
if((own_width STREQUAL "" OR own_height STREQUAL "")
   AND tag MATCHES "viewBox=\"[-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+)\"")
  set(own_width "${CMAKE_MATCH_1}")
  set(own_height "${CMAKE_MATCH_2}")
endif()
if(own_width STREQUAL "" OR own_height STREQUAL "")
  message(FATAL_ERROR "${SVG}: the drawing names no size")
endif()
thousandths(w ${own_width})
thousandths(h ${own_height})
if(w LESS_EQUAL 0 OR h LESS_EQUAL 0)
  message(FATAL_ERROR "${SVG}: the drawing has no area")
endif()
if(NOT HEIGHT)
  math(EXPR HEIGHT "${h} / 1000")
endif()
math(EXPR width "${HEIGHT} * ${w} / ${h}")
if(width LESS_EQUAL 0 OR HEIGHT LESS_EQUAL 0)
  message(FATAL_ERROR "${SVG}: ${HEIGHT} pixels high leaves no width")
endif()

if(RECOLOUR STREQUAL "white")
  string(REPLACE "\"#ffffff\"" "\"${COLOUR}\"" text "${text}")
  string(REPLACE "#fff" "${COLOUR}" text "${text}")
elseif(RECOLOUR STREQUAL "plate")
  string(REPLACE "fill: #fff" "fill: none" text "${text}")
  string(REGEX MATCH "<svg[ \t\r\n]" open "${text}")
  string(FIND "${text}" "${open}" at)
  string(LENGTH "${open}" open_length)
  math(EXPR at "${at} + ${open_length}")
  string(SUBSTRING "${text}" 0 ${at} head)
  string(SUBSTRING "${text}" ${at} -1 tail)
  set(text "${head}fill=\"${COLOUR}\" ${tail}")
elseif(RECOLOUR)
  message(FATAL_ERROR "render_svg.cmake: unknown RECOLOUR \"${RECOLOUR}\"")
endif()

get_filename_component(name ${OUT} NAME)
file(MAKE_DIRECTORY ${WORK})
set(drawing ${WORK}/${name}.svg)
file(WRITE ${drawing} "${text}")
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
foreach(scale 1 2 3)
  math(EXPR W "${width} * ${scale}")
  math(EXPR H "${HEIGHT} * ${scale}")
  if(scale EQUAL 1)
    set(png ${OUT}.png)
  else()
    set(png ${OUT}@${scale}x.png)
  endif()
  execute_process(COMMAND ${RSVG} --width=${W} --height=${H} --format=png --output=${png} ${drawing}
    RESULT_VARIABLE result ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    file(REMOVE ${png})
    message(FATAL_ERROR "rsvg-convert could not draw ${SVG} (${W}x${H}): ${err}")
  endif()
endforeach()
