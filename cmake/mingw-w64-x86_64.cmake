# SPDX-License-Identifier: MIT
# Cross-build for 64-bit Windows (x64) with Debian's mingw-w64 tool chain; tests under
# 64-bit wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PLORVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(PLORVIK_WINEARCH win64)
# 64-bit wine's own loader: Debian's `wine` goes through the 32-bit one once wine32 is
# installed, and the exit status of a program that Xlib ends is then lost.
find_program(PLORVIK_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT PLORVIK_WINE)
    set(PLORVIK_WINE wine)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
