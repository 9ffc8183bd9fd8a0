# Include roots that hold exactly one library's headers.
include_guard(GLOBAL)

# cgm_library_headers(<target> [BASE <dir>] [INTO <prefix>] <path>...)
# Users include the target's headers by their path below filter/
# ("interpreter/records/alloc.h", "output/gdi/gdi_driver.h"); BASE (default
# filter) and INTO (default none) name headers that live elsewhere. Each
# target gets a folder of links in the build tree with only those paths, so
# a header of a library the target does not link is not found.
function(cgm_library_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BASE;INTO" "")
  if(NOT arg_BASE)
    set(arg_BASE filter)
  endif()
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  foreach(path IN LISTS arg_UNPARSED_ARGUMENTS)
    if(arg_INTO)
      set(link "${root}/${arg_INTO}/${path}")
    else()
      set(link "${root}/${path}")
    endif()
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${arg_BASE}/${path}" "${link}" SYMBOLIC)
  endforeach()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
