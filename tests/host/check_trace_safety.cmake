# `vorn-host run --trace FILE` never destroys a file the run reads, and says so when it cannot write.
# Works on copies in SCRATCH, so a host that truncated them harms no fixture.
#   cmake -DHOST=vorn-host -DLIBRARY=Vantrel.so -DENDING=ending.so -DSESSIONS=tests/host/sessions
#         -DSCRATCH=dir [-DEMULATOR=wine] -P check_trace_safety.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/layouts)
file(COPY ${SESSIONS}/trace_target.session DESTINATION ${SCRATCH})
file(COPY ${SESSIONS}/trace_target/p1.vorn_ui DESTINATION ${SCRATCH}/layouts)
file(READ ${SCRATCH}/trace_target.session session_before)
file(READ ${SCRATCH}/layouts/p1.vorn_ui layout_before)

function(run_host expected_exit expected_error)
  if(NOT library)
    set(library ${LIBRARY})
  endif()
  execute_process(COMMAND ${EMULATOR} ${HOST} run ${library} --path layouts ${ARGN}
    WORKING_DIRECTORY ${SCRATCH} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT "${status}" STREQUAL "${expected_exit}")
    message(FATAL_ERROR "run ${ARGN}: exit status ${status}, expected ${expected_exit}\n--- stderr:\n${err}\n--- stdout:\n${out}")
  endif()
  string(FIND "${err}" "${expected_error}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "run ${ARGN}: stderr lacks \"${expected_error}\"\n--- stderr:\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_unchanged file before)
  file(READ ${SCRATCH}/${file} now)
  if(NOT now STREQUAL before)
    message(FATAL_ERROR "${file} was changed by the trace:\n${now}")
  endif()
endfunction()

# The session by another name (a hard link): refused before anything runs.
file(CREATE_LINK ${SCRATCH}/trace_target.session ${SCRATCH}/same.session)
run_host(2 "same.session: cannot write the trace: it is the session file" --trace same.session trace_target.session)
expect_unchanged(trace_target.session "${session_before}")

# The library the run loads (a copy), by its name and by another spelling of its path: refused before
# anything runs, the library left as it was.
get_filename_component(library_name ${LIBRARY} NAME)
file(COPY ${LIBRARY} DESTINATION ${SCRATCH})
file(SHA256 ${SCRATCH}/${library_name} library_before)
set(library ${library_name})
foreach(spelling ${library_name} layouts/../${library_name})
  run_host(2 "${spelling}: cannot write the trace: it is the library, which the run loads"
    --trace ${spelling} trace_target.session)
endforeach()
file(SHA256 ${SCRATCH}/${library_name} library_now)
if(NOT library_now STREQUAL library_before)
  message(FATAL_ERROR "the library was changed by the trace")
endif()
unset(library)

# The layout the component shows at PS time: read whole (the session's expectations hold), then the
# trace is not put over it and the run says where it is.
run_host(2 "the trace would overwrite a file the run read (a panel layout); it is in layouts/p1.vorn_ui."
  --trace layouts/p1.vorn_ui trace_target.session)
expect_unchanged(layouts/p1.vorn_ui "${layout_before}")
string(FIND "${out}" "== passed" passed)
if(passed EQUAL -1)
  message(FATAL_ERROR "the layout was not read whole:\n${out}")
endif()

# A device that takes no byte: the write failure is reported, the exit is not 0.
if(EXISTS /dev/full AND NOT EMULATOR) # a device of this system, not of the emulated one
  run_host(2 "/dev/full: cannot write the trace: No space left on device" --trace /dev/full trace_target.session)
endif()

# A new file: the trace is there at the end, whole.
run_host(0 "" --trace new.jsonl trace_target.session)
file(STRINGS ${SCRATCH}/new.jsonl last REGEX "\"kind\":\"summary\"")
if(NOT last)
  message(FATAL_ERROR "new.jsonl has no summary")
endif()

# A component that crashes: the trace written so far is put in place, ending with the step's error and
# the summary.
if(ENDING AND NOT EMULATOR) # the report names a signal
  file(COPY ${SESSIONS}/ending_crash.session DESTINATION ${SCRATCH})
  file(COPY ${SESSIONS}/ending/p1.vorn_ui DESTINATION ${SCRATCH}/layouts)
  set(library ${ENDING})
  run_host(1 "the component crashed" --trace crash.jsonl ending_crash.session)
  file(STRINGS ${SCRATCH}/crash.jsonl lines)
  list(GET lines -2 error)
  list(GET lines -1 summary)
  if(NOT error MATCHES "\"kind\":\"error\".*ending_crash.session:5.*the component crashed: signal SIGSEGV"
     OR NOT summary MATCHES "\"kind\":\"summary\".*\"stepErrors\":1")
    message(FATAL_ERROR "crash.jsonl does not end with the crash and the summary:\n${error}\n${summary}")
  endif()
  file(GLOB left ${SCRATCH}/crash.jsonl.*)
  if(left)
    message(FATAL_ERROR "the temporary trace is left: ${left}")
  endif()
endif()
