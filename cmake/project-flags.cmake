# Compiler and linker settings shared by every target of a tree.
# WIN32 is true in the MinGW tree (build/win); the native tree (build/native)
# builds only portable code, with sanitizers.

# Script mode: fails if a Windows binary under CGM_CHECK_DIR imports the MinGW
# runtime DLLs, which are not shipped.
#   cmake -DCGM_CHECK_DIR=<dir> -DCGM_OBJDUMP=<objdump> -P project-flags.cmake
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED CGM_CHECK_DIR)
  # New policies: GLOB_RECURSE follows no symbolic link.
  cmake_policy(VERSION 3.25)
  file(GLOB_RECURSE bins "${CGM_CHECK_DIR}/*.exe" "${CGM_CHECK_DIR}/*.dll")
  set(bad "")
  foreach(bin IN LISTS bins)
    # Tests copy binaries into folders of their own and remove them again.
    if(NOT EXISTS "${bin}")
      continue()
    endif()
    execute_process(COMMAND "${CGM_OBJDUMP}" -p "${bin}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "objdump failed on ${bin}")
    endif()
    string(REGEX MATCHALL "DLL Name: lib(gcc_s|stdc\\+\\+|winpthread)[^\n]*" hits "${dump}")
    if(hits)
      list(APPEND bad "${bin}: ${hits}")
    endif()
  endforeach()
  list(LENGTH bins n)
  if(n EQUAL 0)
    message(FATAL_ERROR "no Windows binaries in ${CGM_CHECK_DIR}")
  endif()
  if(bad)
    string(REPLACE ";" "\n" bad "${bad}")
    message(FATAL_ERROR "MinGW runtime DLL imports found:\n${bad}")
  endif()
  message(STATUS "${n} Windows binaries import no MinGW runtime DLL")
  return()
endif()

include_guard(GLOBAL)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  if(WIN32)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
  else()
    set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
  endif()
endif()

if(WIN32)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(FATAL_ERROR "The Windows tree must use cmake/mingw-i686.cmake")
  endif()
  # Static archives only: libz.dll.a etc. would pull in DLLs we do not ship.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  # -static also for DLLs: -static-libgcc/-static-libstdc++ alone still leave
  # an import of libwinpthread-1.dll, because the driver appends -lpthread.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -static")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS " -static")
else()
  # Off only for a benchmark tree: cmake -DCGM_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release
  option(CGM_SANITIZE "Build the native tree with AddressSanitizer and UBSan" ON)
  if(CGM_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-omit-frame-pointer
                   -fno-sanitize-recover=undefined)
    add_compile_options(${sanitizers})
    add_link_options(${sanitizers})
  endif()
  # A compiler with libFuzzer (clang) instruments every library for the fuzz
  # targets; see filter/interpreter/fuzz.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
  check_cxx_source_compiles([=[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
  ]=] CGM_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(CGM_HAVE_LIBFUZZER)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  # Line coverage of the fuzz targets over their corpus (scripts/fuzz).
  option(CGM_COVERAGE "Instrument for llvm-cov line coverage" OFF)
  if(CGM_COVERAGE)
    add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
    add_link_options(-fprofile-instr-generate)
  endif()
endif()

# Warnings for project code only; call after add_subdirectory of third-party code.
macro(cgm_enable_warnings)
  add_compile_options(-Wall -Wextra)
endmacro()
