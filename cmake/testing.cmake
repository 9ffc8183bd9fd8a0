# Test helpers. One ctest test per gtest executable: discovering test cases
# would run every binary at build time, which is slow under Wine.
include_guard(GLOBAL)
enable_testing()

if(WIN32)
  set(CGM_TEST_PREFIX "win.")
else()
  set(CGM_TEST_PREFIX "native.")
endif()

# Absolute path as the tests see it: Wine maps the host root to drive Z:.
function(cgm_test_path out path)
  cmake_path(ABSOLUTE_PATH path NORMALIZE OUTPUT_VARIABLE p)
  string(REGEX REPLACE "(.)/$" "\\1" p "${p}")
  if(WIN32)
    set(p "Z:${p}")
  endif()
  set(${out} "${p}" PARENT_SCOPE)
endfunction()

cgm_test_path(CGM_TEST_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus")
cgm_test_path(CGM_TEST_GENERATED_DIR "${CGM_GENERATED_DIR}")

# cgm_add_test(<name> SOURCES <files...> [LIBS <libs...>])
# Defines CGM_CORPUS_DIR, CGM_FIXTURE_DIR (<current source dir>/fixtures) and
# CGM_GENERATED_DIR (tool-made CGM files, see cmake/fixtures.cmake) as strings.
function(cgm_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "cgm_add_test(${name}): no SOURCES")
  endif()
  cgm_test_path(fixture_dir "${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    CGM_CORPUS_DIR="${CGM_TEST_CORPUS_DIR}"
    CGM_FIXTURE_DIR="${fixture_dir}"
    CGM_GENERATED_DIR="${CGM_TEST_GENERATED_DIR}")
  add_dependencies(${name} generated_fixtures)
  add_test(NAME ${CGM_TEST_PREFIX}${name} COMMAND ${name}
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${CGM_TEST_PREFIX}${name} PROPERTIES TIMEOUT 900)
  if(NOT WIN32)
    set_property(TEST ${CGM_TEST_PREFIX}${name} APPEND PROPERTY ENVIRONMENT
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "ASAN_OPTIONS=strict_string_checks=1:detect_stack_use_after_return=1")
  endif()
endfunction()

# cgm_own_prefix(<test>): the test changes or depends on prefix-wide state
# (registry values, the install folder), so it gets a Wine prefix of its own.
function(cgm_own_prefix test)
  set_property(TEST ${CGM_TEST_PREFIX}${test} APPEND PROPERTY ENVIRONMENT
    "CGM_WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/${test}-prefix")
endfunction()
