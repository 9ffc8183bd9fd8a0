# CGM files written by third-party tools (plotutils, gnuplot), generated at
# build time into ${CMAKE_BINARY_DIR}/generated/ so tests read real-world
# encoder output without storing binaries in the repository.
# Tests list that folder at run time; every *.cgm in it is a fixture.
# Names: <tool>-<content>-<encoding>.cgm, encoding binary or clear;
# gnuplot only writes binary, so its files carry no encoding suffix.

# Script mode: runs one generator command and checks the file's first bytes.
#   -DCGM_FIXTURE_OUT=<file> -DCGM_FIXTURE_CMD=<a|b|c> -DCGM_FIXTURE_ENCODING=binary|clear|none
#   -DCGM_FIXTURE_ENV=<NAME=value|...>
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED CGM_FIXTURE_OUT)
  cmake_policy(VERSION 3.25)
  string(REPLACE "|" ";" cmd "${CGM_FIXTURE_CMD}")
  if(CGM_FIXTURE_ENV)
    string(REPLACE "|" ";" env "${CGM_FIXTURE_ENV}")
    foreach(kv IN LISTS env)
      string(FIND "${kv}" "=" eq)
      string(SUBSTRING "${kv}" 0 ${eq} key)
      math(EXPR eq "${eq} + 1")
      string(SUBSTRING "${kv}" ${eq} -1 value)
      set(ENV{${key}} "${value}")
    endforeach()
  endif()
  set(tmp "${CGM_FIXTURE_OUT}.tmp")
  execute_process(COMMAND ${cmd} OUTPUT_FILE "${tmp}" ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE "${tmp}")
    message(FATAL_ERROR "fixture ${CGM_FIXTURE_OUT}: ${cmd} failed (${rc}): ${err}")
  endif()
  file(READ "${tmp}" head LIMIT 5 HEX)
  # Binary starts with the BEGIN METAFILE header 0x002x; clear text with its keyword.
  if(CGM_FIXTURE_ENCODING STREQUAL "binary" AND NOT head MATCHES "^002")
    message(FATAL_ERROR "fixture ${CGM_FIXTURE_OUT}: not binary CGM (starts ${head})")
  elseif(CGM_FIXTURE_ENCODING STREQUAL "clear" AND NOT head STREQUAL "4245474d46")
    message(FATAL_ERROR "fixture ${CGM_FIXTURE_OUT}: not clear-text CGM (starts ${head})")
  endif()
  file(RENAME "${tmp}" "${CGM_FIXTURE_OUT}")
  return()
endif()

set(CGM_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(cgm_fixture_inputs "${CMAKE_BINARY_DIR}/generated-inputs")
file(MAKE_DIRECTORY "${CGM_GENERATED_DIR}" "${cgm_fixture_inputs}")

find_program(CGM_GRAPH    graph    REQUIRED)
find_program(CGM_PLOT     plot     REQUIRED)
find_program(CGM_PIC2PLOT pic2plot REQUIRED)
find_program(CGM_PLOTFONT plotfont REQUIRED)
find_program(CGM_GNUPLOT  gnuplot  REQUIRED)

set(cgm_fixture_outputs "")

# cgm_fixture(<output> <binary|clear|none> [ENV NAME=value...] COMMAND <args...> [DEPENDS files...])
function(cgm_fixture out encoding)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ENV;COMMAND;DEPENDS")
  string(REPLACE ";" "|" cmd "${arg_COMMAND}")
  string(REPLACE ";" "|" env "${arg_ENV}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DCGM_FIXTURE_OUT=${out}" "-DCGM_FIXTURE_CMD=${cmd}"
            "-DCGM_FIXTURE_ENCODING=${encoding}" "-DCGM_FIXTURE_ENV=${env}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS ${arg_DEPENDS} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Generating fixture ${out}"
    VERBATIM)
  if(NOT encoding STREQUAL "none")
    set(cgm_fixture_outputs ${cgm_fixture_outputs} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# Writes a generator input only when its content changes, so fixtures are not rebuilt.
function(cgm_fixture_input name content)
  file(CONFIGURE OUTPUT "${cgm_fixture_inputs}/${name}" CONTENT "${content}" @ONLY)
endfunction()

cgm_fixture_input(parabola.dat "0 0\n1 0.1\n2 0.4\n3 0.9\n4 1.6\n5 2.5\n6 3.6\n7 4.9\n8 6.4\n9 8.1\n10 10\n")
cgm_fixture_input(falling.dat "0 10\n2 7\n4 6.5\n6 3\n8 2.5\n10 0\n")
# Two data sets in one file: graph starts a new polyline after a blank line.
cgm_fixture_input(two-sets.dat "0 1\n1 3\n2 2\n3 5\n\n0 4\n1 2\n2 4\n3 1\n")
cgm_fixture_input(shapes.pic [=[.PS
box fill 0.5 "Box"
arrow
circle fill 0.8 "Circle"
arrow
ellipse fill 0.3 "Ellipse"
move down 1 left 3
spline right 1 then up 0.5 right 1 then down 0.5 right 1
line dashed right 1
.PE
]=])
cgm_fixture_input(lines.gp [=[set terminal cgm color solid
set title "Line plot"
set xlabel "x"
set ylabel "f(x)"
plot [-5:5] sin(x) title "sin" with lines, cos(x) title "cos" with linespoints
]=])
cgm_fixture_input(filled.gp [=[set terminal cgm color
set title "Filled areas"
set style fill solid 0.6 border
plot [0:6] sin(x)+1 with filledcurves x1 title "area", 0.5*cos(x)+0.5 with boxes title "boxes"
]=])
cgm_fixture_input(text.gp [=[set terminal cgm color
unset border
unset tics
set label 1 "Centred text" at 0,0 center font ",18"
set label 2 "Rotated 45" at -0.5,0.5 rotate by 45
set label 3 "Right aligned" at 0.9,-0.5 right
set xrange [-1:1]
set yrange [-1:1]
plot NaN notitle
]=])
cgm_fixture_input(colourmap.gp [=[set terminal cgm color
set title "Colour map"
set pm3d map
set isosamples 16
splot [-2:2][-2:2] x*y notitle
]=])
cgm_fixture_input(multipage.gp [=[set terminal cgm color
set title "Page 1"
plot [-3:3] x**2 notitle
set title "Page 2"
plot [-3:3] x**3 notitle
]=])

set(g "${CGM_GENERATED_DIR}")
set(in "${cgm_fixture_inputs}")
set(clear CGM_ENCODING=clear_text)

foreach(enc binary clear)
  if(enc STREQUAL "clear")
    set(env ENV ${clear})
  else()
    set(env "")
  endif()
  cgm_fixture("${g}/plotutils-lines-${enc}.cgm" ${enc} ${env}
    COMMAND "${CGM_GRAPH}" -T cgm -C -L "Two data sets" -X x -Y y "${in}/two-sets.dat"
    DEPENDS "${in}/two-sets.dat")
  cgm_fixture("${g}/plotutils-symbols-${enc}.cgm" ${enc} ${env}
    COMMAND "${CGM_GRAPH}" -T cgm -C -m 0 -S 3 "${in}/parabola.dat" -m 0 -S 5 "${in}/falling.dat"
    DEPENDS "${in}/parabola.dat" "${in}/falling.dat")
  cgm_fixture("${g}/plotutils-filled-${enc}.cgm" ${enc} ${env}
    COMMAND "${CGM_GRAPH}" -T cgm -C -q 0.4 --bg-color lightyellow "${in}/parabola.dat"
    DEPENDS "${in}/parabola.dat")
  cgm_fixture("${g}/plotutils-reposition-${enc}.cgm" ${enc} ${env}
    COMMAND "${CGM_GRAPH}" -T cgm -C --reposition 0 0 0.5 "${in}/parabola.dat"
            --reposition 0.5 0.5 0.5 "${in}/falling.dat"
    DEPENDS "${in}/parabola.dat" "${in}/falling.dat")
  cgm_fixture("${g}/plotutils-shapes-${enc}.cgm" ${enc} ${env}
    COMMAND "${CGM_PIC2PLOT}" -T cgm "${in}/shapes.pic"
    DEPENDS "${in}/shapes.pic")
  cgm_fixture("${g}/plotutils-fonttext-${enc}.cgm" ${enc} ${env}
    COMMAND "${CGM_PLOTFONT}" -T cgm Helvetica)
  # Two GNU metafile pages re-rendered by plot give a two-picture CGM.
  cgm_fixture("${g}/plotutils-multipage-${enc}.cgm" ${enc} ${env}
    COMMAND "${CGM_PLOT}" -T cgm "${in}/page1.meta" "${in}/page2.meta"
    DEPENDS "${in}/page1.meta" "${in}/page2.meta")
endforeach()

cgm_fixture("${in}/page1.meta" none
  COMMAND "${CGM_GRAPH}" -T meta -C -L "Page 1" "${in}/parabola.dat"
  DEPENDS "${in}/parabola.dat")
cgm_fixture("${in}/page2.meta" none
  COMMAND "${CGM_GRAPH}" -T meta -C -L "Page 2" -m 2 "${in}/falling.dat"
  DEPENDS "${in}/falling.dat")

# Stroked Hershey glyphs (polylines rather than text elements).
cgm_fixture("${g}/plotutils-hershey-binary.cgm" binary
  COMMAND "${CGM_PLOTFONT}" -T cgm HersheySerif)
# Oldest version the encoder can write.
cgm_fixture("${g}/plotutils-lines-v1-binary.cgm" binary ENV CGM_MAX_VERSION=1
  COMMAND "${CGM_GRAPH}" -T cgm "${in}/two-sets.dat"
  DEPENDS "${in}/two-sets.dat")
cgm_fixture("${g}/plotutils-lines-v1-clear.cgm" clear ENV CGM_MAX_VERSION=1 ${clear}
  COMMAND "${CGM_GRAPH}" -T cgm "${in}/two-sets.dat"
  DEPENDS "${in}/two-sets.dat")

foreach(plot lines filled text colourmap multipage)
  cgm_fixture("${g}/gnuplot-${plot}.cgm" binary
    COMMAND "${CGM_GNUPLOT}" "${in}/${plot}.gp"
    DEPENDS "${in}/${plot}.gp")
endforeach()

# Raster tiles (not CGM): JPEG by cjpeg, T.6 by libtiff's Group 4 encoder,
# PNG by the script's own zlib writer, beside the source images, in raster/.
find_program(CGM_CJPEG  cjpeg  REQUIRED)
find_program(CGM_TIFFCP tiffcp REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(raster_script "${PROJECT_SOURCE_DIR}/filter/output/tests/raster_fixtures.py")
add_custom_command(
  OUTPUT "${g}/raster/stamp"
  COMMAND "${Python3_EXECUTABLE}" "${raster_script}" "${g}/raster" "${CGM_CJPEG}" "${CGM_TIFFCP}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${g}/raster/stamp"
  DEPENDS "${raster_script}"
  COMMENT "Generating raster tile fixtures"
  VERBATIM)
list(APPEND cgm_fixture_outputs "${g}/raster/stamp")
unset(raster_script)

add_custom_target(generated_fixtures DEPENDS ${cgm_fixture_outputs})
unset(g)
unset(in)
unset(clear)
unset(env)
