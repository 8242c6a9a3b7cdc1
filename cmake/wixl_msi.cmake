# SPDX-License-Identifier: MIT
# CPack's External generator script: builds the .msi with wixl from the staged install
# tree (CPACK_TEMPORARY_DIRECTORY, its plorvik.exe already signed by sign_programs.cmake)
# and resources/plorvik.wxs, completes what wixl leaves out, and signs the .msi.
include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)

set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
# What the installed files take, in KiB (rounded up), for Apps & features.
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
set(bytes 0)
foreach(file IN LISTS staged)
    file(SIZE ${file} size)
    math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
# wixl takes a source file's path only relative to its working directory.
file(RELATIVE_PATH icon ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_PLORVIK_ICON})
execute_process(
    COMMAND ${CPACK_PLORVIK_WIXL} --arch ${CPACK_PLORVIK_MSI_PLATFORM}
            -D Version=${CPACK_PLORVIK_VERSION}
            -D NextVersion=${CPACK_PLORVIK_NEXT_VERSION}
            -D Platform=${CPACK_PLORVIK_MSI_PLATFORM}
            -D SourceDir=.
            -D IconFile=${icon}
            -D Url=${CPACK_PLORVIK_URL}
            -D EstimatedSize=${kib}
            -o ${msi} ${CPACK_PLORVIK_WXS}
    WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wixl could not build ${msi}")
endif()

# wixl records no version for a program file. With one, Windows Installer compares versions
# to decide whether to replace the file, as for every versioned file, and a versioned file
# has no entry in MsiFileHash, which is for unversioned files only.
# The registry values are written once RegisterProduct (6100) has made the Apps & features
# entry, whose EstimatedSize the .wxs sets (wine's Windows Installer writes 0 there).
execute_process(
    COMMAND ${CPACK_PLORVIK_MSIBUILD} ${msi}
            -q "UPDATE `File` SET `Version` = '${CPACK_PLORVIK_FILE_VERSION}', `Language` = '1033' WHERE `File` = 'plorvik.exe'"
            -q "DELETE FROM `MsiFileHash` WHERE `File_` = 'plorvik.exe'"
            -q "UPDATE `InstallExecuteSequence` SET `Sequence` = 6150 WHERE `Action` = 'WriteRegistryValues'"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "msibuild could not write plorvik.exe's version and the registry's step into ${msi}")
endif()

plorvik_sign(${msi} "${CPACK_PLORVIK_DISPLAY_NAME} installer")
list(APPEND CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
