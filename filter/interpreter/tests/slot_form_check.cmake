# cmake -DCXX=<compiler> -DSOURCE=<slot_form_misuse.cpp> -DINCLUDE=<records headers> -P slot_form_check.cmake
# Case 0 (each slot under its own form) compiles; cases 1 to 5 (a wrong
# fill, a wrong read, a reserved slot, an untyped pointer, the storage
# itself) do not.
foreach(case RANGE 5)
  execute_process(COMMAND "${CXX}" -std=c++17 -fsyntax-only "-I${INCLUDE}" -DSLOT_CASE=${case} "${SOURCE}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(case EQUAL 0 AND NOT result EQUAL 0)
    message(FATAL_ERROR "the well-typed case does not compile:\n${errors}")
  elseif(case GREATER 0 AND result EQUAL 0)
    message(FATAL_ERROR "case ${case} compiles, but it uses a slot under another form")
  endif()
endforeach()
message(STATUS "slot forms: 1 case compiles, 5 refused")
