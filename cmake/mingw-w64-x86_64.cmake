# Cross-build for 64-bit Windows (x64) with Debian's mingw-w64 tool chain; tests under
# 64-bit wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PLORVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(PLORVIK_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
