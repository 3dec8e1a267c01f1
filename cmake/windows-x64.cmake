# 64-bit Windows (mingw-w64, x86_64): see windows-mingw.cmake.
set(VORN_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
