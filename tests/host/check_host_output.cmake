# Runs vorn-host and checks its exit status and its error output: every line of the EXPECTED file
# must appear in standard error, in order.
#   cmake -DHOST=... -DARGS="run|lib|x.session" -DEXIT=2 -DEXPECTED=x.expected -DWORKDIR=dir
#         [-DEMULATOR=wine] -P check_host_output.cmake
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${EMULATOR} ${HOST} ${args} WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\n--- stderr:\n${err}\n--- stdout:\n${out}")
endif()
string(REPLACE "\r\n" "\n" err "${err}")
file(STRINGS ${EXPECTED} lines)
set(rest "${err}")
foreach(line IN LISTS lines)
  string(FIND "${rest}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from stderr (in this order): ${line}\n--- stderr:\n${err}")
  endif()
  string(LENGTH "${line}" length)
  math(EXPR next "${at} + ${length}")
  string(SUBSTRING "${rest}" ${next} -1 rest)
endforeach()
