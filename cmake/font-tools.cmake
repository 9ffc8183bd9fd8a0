# The host-side font compiler and packer (tools/fonts), built with the host
# compiler in both trees and run by the build: the font files, gravfilt.fnt
# and their licences land in ${CGM_FONT_DIR} (in the Windows tree the staging
# folder: they are part of the installation), the fixture fonts of the tests
# in ${CGM_FONT_FIXTURE_DIR}.
include_guard(GLOBAL)
include(ExternalProject)
if(WIN32)
  set(CGM_FONT_DIR "${CMAKE_BINARY_DIR}/bin")
else()
  set(CGM_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
endif()
set(CGM_FONT_FIXTURE_DIR "${CMAKE_BINARY_DIR}/font-fixtures")
set(CGM_FONT_TOOLS_DIR "${CMAKE_BINARY_DIR}/font-tools")
ExternalProject_Add(font_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/tools/fonts"
  BINARY_DIR "${CGM_FONT_TOOLS_DIR}"
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    "-DFONT_FORMAT_DIR=${PROJECT_SOURCE_DIR}/filter/fonts/files"
    "-DFONT_OUTPUT_DIR=${CGM_FONT_DIR}"
    "-DFONT_FIXTURE_SOURCE=${PROJECT_SOURCE_DIR}/filter/fonts/tests/fixtures/fonts"
    "-DFONT_FIXTURE_DIR=${CGM_FONT_FIXTURE_DIR}"
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${CGM_FONT_TOOLS_DIR}/fontc" "${CGM_FONT_TOOLS_DIR}/fontpack")
file(MAKE_DIRECTORY "${CGM_FONT_DIR}" "${CGM_FONT_FIXTURE_DIR}")
