# The allocation site of a leak is named whatever the library's path holds: a copy of LIBRARY in a
# folder whose name has quotes, a space and a dollar sign is checked (lifecycles), and the line must
# name the function that allocated the leaked blocks (EXPECT).
#   cmake -DHOST=vorn-host -DLIBRARY=lib -DPATH=dir -DWORKDIR=dir -DEXPECT=regex -P quoted_path.cmake
set(folder "${WORKDIR}/it's a \"quoted\" $folder")
file(REMOVE_RECURSE "${folder}")
file(MAKE_DIRECTORY "${folder}")
get_filename_component(name "${LIBRARY}" NAME)
file(COPY_FILE "${LIBRARY}" "${folder}/${name}")
execute_process(COMMAND ${HOST} check "${folder}/${name}" --path "${PATH}" --only lifecycles
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(REMOVE_RECURSE "${folder}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, expected 1:\n${out}\n${err}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the line does not name the site (${EXPECT}):\n${out}")
endif()
