# SPDX-License-Identifier: MIT
# Part of CPack's External generator script (windows_installers.cmake): the setup program,
# plorvik-<version>-win64-setup.exe (or -win32), built with makensis from resources/plorvik.nsi
# and the staged install tree the .msi is made of (its plorvik.exe signed already). makensis
# hands the uninstaller to sign_file.cmake as it writes it (!uninstfinalize); the setup
# program is signed once made.
set(setup ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}-setup.exe)
# What !uninstfinalize runs, through the shell, with the uninstaller's file for %1.
set(sign_uninstaller ${CPACK_TOPLEVEL_DIRECTORY}/sign-uninstaller.cmake)
file(WRITE ${sign_uninstaller}
     "set(SETTINGS [==[${CPACK_PLORVIK_SIGN_SETTINGS}]==])\n"
     "set(DESCRIPTION [==[${CPACK_PLORVIK_DISPLAY_NAME} uninstaller]==])\n"
     "set(FILE \"\${CMAKE_ARGV3}\")\n"
     "include([==[${CMAKE_CURRENT_LIST_DIR}/sign_file.cmake]==])\n")
if(CPACK_PLORVIK_MSI_PLATFORM STREQUAL "x64")
    set(uninstall_id plorvik-win64)
else()
    set(uninstall_id plorvik-win32)
endif()
execute_process(
    COMMAND ${CPACK_PLORVIK_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
            -DVERSION=${CPACK_PLORVIK_VERSION}
            "-DDISPLAY_NAME=${CPACK_PLORVIK_DISPLAY_NAME}"
            -DARCH=${CPACK_PLORVIK_MSI_PLATFORM}
            -DUNINSTALL_ID=${uninstall_id}
            -DSOURCE_DIR=${CPACK_TEMPORARY_DIRECTORY}
            -DICON=${CPACK_PLORVIK_ICON}
            -DOUTFILE=${setup}
            -DURL=${CPACK_PLORVIK_URL}
            "-DSIGN_UNINSTALLER=\"${CMAKE_COMMAND}\" -P \"${sign_uninstaller}\" \"%1\""
            ${CPACK_PLORVIK_NSI}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "makensis could not build ${setup}:\n${output}")
endif()
plorvik_sign(${setup} "${CPACK_PLORVIK_DISPLAY_NAME} setup")
list(APPEND CPACK_EXTERNAL_BUILT_PACKAGES ${setup})
