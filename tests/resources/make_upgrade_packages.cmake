# SPDX-License-Identifier: MIT
# The next patch release's installers, as a packager makes them: this source configured with
# -DPLORVIK_VERSION=<next> into a build folder of its own, the program built, cpack's
# installers made. The upgrade tests under wine install them over this build's.
#   cmake -DSOURCE=. -DBINARY=build/windows/upgrade -DTOOLCHAIN=cmake/mingw-w64-x86_64.cmake
#         -DVERSION=1.0.1 -DCPACK=cpack -P make_upgrade_packages.cmake
file(MAKE_DIRECTORY ${BINARY})
foreach(step
        "${CMAKE_COMMAND};-S;${SOURCE};-B;${BINARY};-G;Ninja;-DCMAKE_BUILD_TYPE=RelWithDebInfo;-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN};-DPLORVIK_VERSION=${VERSION};-DPLORVIK_TESTS=OFF"
        "${CMAKE_COMMAND};--build;${BINARY};--target;plorvik;plorvik_shell_icon"
        "${CPACK};-G;External")
    execute_process(COMMAND ${step} WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${step} failed (${status}):\n${output}")
    endif()
endforeach()
message(STATUS "plorvik ${VERSION}'s installers in ${BINARY}")
