# The staging folder is the installation: every deliverable and its run-time
# files, laid out as the product's set-up leaves them in the install folder.
# scripts/install-staging copies it into a Wine prefix the same way.
include_guard(GLOBAL)
set(CGM_STAGING_DIR "${CMAKE_BINARY_DIR}/bin")
add_custom_target(staging ALL)

# cgm_stage_target(<target>): the target's file lands in the staging folder.
function(cgm_stage_target target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CGM_STAGING_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:${target}>" "${CGM_STAGING_DIR}/"
    VERBATIM)
  add_dependencies(staging ${target})
endfunction()

# What ships must not need the MinGW runtime DLLs. Only the staging folder is
# checked: tests copy binaries around their own folders while this runs.
add_test(NAME win.static_runtime
  COMMAND "${CMAKE_COMMAND}" "-DCGM_CHECK_DIR=${CGM_STAGING_DIR}"
          "-DCGM_OBJDUMP=${CGM_OBJDUMP}" -P "${PROJECT_SOURCE_DIR}/cmake/project-flags.cmake")
