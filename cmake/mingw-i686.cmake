# Cross-compiles 32-bit Windows binaries with the posix-thread MinGW-w64 compilers
# (posix threads give std::thread/std::mutex without extra libraries).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CGM_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${CGM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CGM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${CGM_MINGW_TRIPLE}-windres)
find_program(CGM_WIDL    NAMES ${CGM_MINGW_TRIPLE}-widl    REQUIRED)
find_program(CGM_OBJDUMP NAMES ${CGM_MINGW_TRIPLE}-objdump REQUIRED)

# SSE2 maths: same results as the native x86-64 tree, no x87 excess precision.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Look for libraries only in the MinGW sysroot and in the locally built deps.
get_filename_component(CGM_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/deps/i686" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${CGM_MINGW_TRIPLE} ${CGM_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and try_run() execute under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
