# 32-bit Windows (mingw-w64, i686): see windows-mingw.cmake.
set(VORN_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
