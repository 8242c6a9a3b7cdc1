# SPDX-License-Identifier: MIT
# Cross-build for 32-bit Windows (x86) with Debian's mingw-w64 tool chain; tests under
# 32-bit wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PLORVIK_MINGW_TRIPLET i686-w64-mingw32)
set(PLORVIK_WINEARCH win32)
set(PLORVIK_WINE wine)  # Debian's wine, which is the 32-bit loader
# Every double operation in SSE2 registers, rounded to double as it happens. With the
# default x87 code, values stay in 80-bit registers between operations: the start-up sets
# the x87 unit to 53-bit mantissas, but code that does not run after it (the unit tests)
# would still see samples 1 ulp off, and the x87's wider exponent range stays either way.
# SSE2 has been in every x86 processor since the Pentium 4.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
