# Windows x86-64 programs built on Debian with MinGW-w64 (g++-mingw-w64-x86-64-posix: GCC with
# POSIX threads, which std::thread needs), and run under Debian's wine64 where CMake runs them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZENTHOR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTHOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTHOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTHOR_MINGW_PREFIX}-windres)

# Only the MinGW sysroot is searched for headers and libraries, never the Linux ones; the few
# header-only libraries taken from Debian's /usr/include are added one by one (see
# cmake/windows_dependencies.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTHOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every .exe carries its C++ runtime, so it needs nothing beside it. In C++23 GCC 12's header
# defines std::type_info::operator== inline, and its static libstdc++ for MinGW holds a second
# copy of the same function (GCC bug 110572); the linker is told to take the first.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--allow-multiple-definition")

# Test programs (and anything else CMake runs) go through Wine, quietly, in a prefix of the
# build's own that the test run creates and removes.
set(ZENTHOR_WINE_LOADER /usr/lib/wine/wine64 CACHE FILEPATH "Wine's 64-bit loader")
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${ZENTHOR_WINE_LOADER})
