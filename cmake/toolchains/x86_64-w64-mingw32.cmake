# Cross build of quorvel.exe for 64-bit Windows with Debian's MinGW-w64
# (package g++-mingw-w64-x86-64), linked statically so that it runs alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
# Debian's default compilers use Win32 threads, which the program needs; a
# build may name the posix ones instead (-DCMAKE_CXX_COMPILER=...-posix), as
# the unit tests' does: GoogleTest needs std::mutex.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${mingw_triple}-gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${mingw_triple}-g++)
endif()
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
