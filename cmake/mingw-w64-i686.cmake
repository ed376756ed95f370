# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-posix, the POSIX
# threads flavour): the four programs for 32-bit Windows, and the plug-in library for the 32-bit
# programs that load it on 64-bit Windows.
#
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#       -DBUILD_TESTING=OFF
#
# Every program is linked statically, as in the 64-bit build. This machine runs no 32-bit Windows
# code (Wine's 32-bit half is not installed): the build is checked by reading its files
# (tools/check-win32-binaries.sh), not run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZENDRA_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENDRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENDRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENDRA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZENDRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
