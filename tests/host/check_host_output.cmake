# Runs vorn-host and checks its exit status and its error output: every line of the EXPECTED file
# must appear in standard error, in order; and, when there is a file EXPECTED with "_out" added
# (x.expected_out), every line of it in standard output, in order.
#   cmake -DHOST=... -DARGS="run|lib|x.session" -DEXIT=2 -DEXPECTED=x.expected -DWORKDIR=dir
#         [-DEMULATOR=wine] -P check_host_output.cmake
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${EMULATOR} ${HOST} ${args} WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\n--- stderr:\n${err}\n--- stdout:\n${out}")
endif()
string(REPLACE "\r\n" "\n" err "${err}")
string(REPLACE "\r\n" "\n" out "${out}")

# Every line of `file` in `text`, in order.
function(expect_lines file text what)
  file(STRINGS ${file} lines)
  set(rest "${text}")
  foreach(line IN LISTS lines)
    string(FIND "${rest}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "missing from ${what} (in this order): ${line}\n--- ${what}:\n${text}")
    endif()
    string(LENGTH "${line}" length)
    math(EXPR next "${at} + ${length}")
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endforeach()
endfunction()
expect_lines(${EXPECTED} "${err}" stderr)
if(EXISTS ${EXPECTED}_out)
  expect_lines(${EXPECTED}_out "${out}" stdout)
endif()
