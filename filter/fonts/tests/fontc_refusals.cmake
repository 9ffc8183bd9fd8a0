# Each bad description must be refused with its reason.
set(cases
  "no_glyph0|no glyph 0"
  "self_composite|refer to themselves"
  "too_many_stems|more than 15 stems"
  "truncated_command|bad command"
  "zero_cap|metrics")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 name)
  list(GET c 1 reason)
  execute_process(COMMAND ${FONTC} text ${BAD}/${name}.txt ${CMAKE_CURRENT_BINARY_DIR}/refused.fnt
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "${reason}")
    message(FATAL_ERROR "${name}: expected refusal '${reason}', got ${rc}: ${err}")
  endif()
  message(STATUS "${name}: ${err}")
endforeach()
