# SPDX-License-Identifier: MIT
# CPack's External generator script: builds the .msi with wixl from the staged install
# tree (CPACK_TEMPORARY_DIRECTORY) and resources/plorvik.wxs.
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
# wixl takes a source file's path only relative to its working directory.
file(RELATIVE_PATH icon ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_PLORVIK_ICON})
execute_process(
    COMMAND ${CPACK_PLORVIK_WIXL} --arch ${CPACK_PLORVIK_MSI_PLATFORM}
            -D Version=${CPACK_PLORVIK_VERSION}
            -D Platform=${CPACK_PLORVIK_MSI_PLATFORM}
            -D SourceDir=.
            -D IconFile=${icon}
            -o ${msi} ${CPACK_PLORVIK_WXS}
    WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wixl could not build ${msi}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
