# Windows with Debian's mingw-w64 cross compilers, for the processor VORN_MINGW_PROCESSOR (i686 or
# x86_64), included by windows-i686.cmake and windows-x64.cmake. The posix-threads variants build
# everything (GoogleTest needs std::mutex), linked -static so that the DLL and the programs need only
# the system's DLLs. Component DLLs link the win32-threads runtime instead (VORN_COMPONENT_RUNTIME_DIR,
# see vorn_component.cmake): the posix one brings winpthreads, which installs a process-wide exception
# handler while the DLL is loaded. Programs and tests run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VORN_MINGW_PROCESSOR})
set(vorn_mingw ${VORN_MINGW_PROCESSOR}-w64-mingw32)

set(CMAKE_C_COMPILER ${vorn_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vorn_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vorn_mingw}-windres)
# The win32-threads variant's libstdc++ and libgcc, found before the posix ones when a component links.
set(VORN_COMPONENT_RUNTIME_DIR /usr/lib/gcc/${vorn_mingw}/12-win32)

set(CMAKE_FIND_ROOT_PATH /usr/${vorn_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# ctest, gtest_discover_tests and add_test commands naming a target run it under wine, through a
# script that first starts one wine server and wine's services for the whole run (windows-wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/windows-wine-run.sh)
