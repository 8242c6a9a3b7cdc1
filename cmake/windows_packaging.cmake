# SPDX-License-Identifier: MIT
# What Windows users download: `cpack` in a Windows build folder packs what `cmake --install`
# puts in place (plorvik.exe stripped, LICENSE.txt, README.txt) twice over:
#   plorvik-<version>-win64.zip (or -win32)  to unpack anywhere and run;
#   plorvik-<version>-win64.msi (or -win32)  an installer made with wixl (msitools) from
#                                            resources/plorvik.wxs, by cmake/wixl_msi.cmake.
find_program(PLORVIK_WIXL wixl DOC "wixl from msitools, which builds the .msi")
if(NOT PLORVIK_WIXL)
    message(WARNING "wixl (Debian package wixl) not found: cpack makes the zip only")
endif()

set(CPACK_PACKAGE_NAME plorvik)
set(CPACK_PACKAGE_VENDOR "the plorvik developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME plorvik-${PROJECT_VERSION}-${PLORVIK_PACKAGE_SYSTEM})
set(CPACK_STRIP_FILES ON)  # with the tool chain's strip: 3 of the 3.5 MB are debug information
set(CPACK_GENERATOR ZIP)

if(PLORVIK_WIXL)
    list(APPEND CPACK_GENERATOR External)
    # The External generator stages the installed files and hands them to our script.
    set(CPACK_EXTERNAL_ENABLE_STAGING ON)
    set(CPACK_EXTERNAL_REQUESTED_VERSIONS 1.0)
    set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wixl_msi.cmake)
    # Read by that script (CPack passes on every CPACK_ variable).
    set(CPACK_PLORVIK_WIXL ${PLORVIK_WIXL})
    set(CPACK_PLORVIK_WXS ${PROJECT_SOURCE_DIR}/resources/plorvik.wxs)
    set(CPACK_PLORVIK_ICON ${PROJECT_SOURCE_DIR}/resources/plorvik.ico)
    set(CPACK_PLORVIK_MSI_PLATFORM ${PLORVIK_MSI_PLATFORM})
    set(CPACK_PLORVIK_VERSION ${PROJECT_VERSION})
endif()

include(CPack)
