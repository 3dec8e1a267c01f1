# What the scripts building a project against the installed package share (included by them).

# Runs a step of the author's loop; any failure names the step (after WHO, when set) and shows its
# output.
function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${WHO}${what} failed (exit ${rc}):\n${out}")
  endif()
endfunction()

# Edits the template's layout `file`: the step field's first text, 1 in the template, becomes 4.
function(edit_template_layout file)
  file(READ "${file}" layout)
  string(REPLACE "caption=\"Step\" text=1" "caption=\"Step\" text=4" edited "${layout}")
  if(edited STREQUAL layout)
    message(FATAL_ERROR "the template's layout has no step field with text=1 to edit:\n${layout}")
  endif()
  file(WRITE "${file}" "${edited}")
endfunction()
