# Cross-builds the Windows x86-64 programs with Debian's MinGW-w64 (posix threads) and runs what
# ctest starts under wine.
#   cmake -S . -B build-win --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread linked in, so the .exe files run without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TORVANE_WINE NAMES wine wine64)
if(TORVANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVANE_WINE})
endif()
