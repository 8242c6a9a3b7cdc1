# SPDX-License-Identifier: MIT
# What the two mingw-w64 tool chains share; included by mingw-w64-x86_64.cmake and
# mingw-w64-i686.cmake once they have set PLORVIK_MINGW_TRIPLET, PLORVIK_WINEARCH and
# PLORVIK_WINE (the wine loader the tests run under).
#
# The -posix compilers are used because their libstdc++ has std::thread and std::mutex
# (GoogleTest and the standard library need them); linked with -static, their winpthread
# and the C++ run-time end up inside the .exe, which then imports only Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PLORVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLORVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PLORVIK_MINGW_TRIPLET}-windres)
# What CPack strips the packaged .exe with.
set(CMAKE_STRIP /usr/bin/${PLORVIK_MINGW_TRIPLET}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${PLORVIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Test programs are Windows programs: CTest runs them under wine, in a prefix of the build's
# own whose architecture (win64 or win32) is named when it is made.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run ${PLORVIK_WINE} ${PLORVIK_WINEARCH} ${CMAKE_BINARY_DIR}/wineprefix)
