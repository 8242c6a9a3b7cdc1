# SPDX-License-Identifier: MIT
# CPack's External generator script: the installers made of the staged install tree
# (CPACK_TEMPORARY_DIRECTORY, its plorvik.exe signed by sign_programs.cmake), each signed:
# the .msi (wixl_msi.cmake) and the setup program (nsis_setup.cmake). CPACK_PLORVIK_INSTALLERS
# says which: msi, setup or both.
include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
set(CPACK_EXTERNAL_BUILT_PACKAGES "")
if("msi" IN_LIST CPACK_PLORVIK_INSTALLERS)
    include(${CMAKE_CURRENT_LIST_DIR}/wixl_msi.cmake)
endif()
if("setup" IN_LIST CPACK_PLORVIK_INSTALLERS)
    include(${CMAKE_CURRENT_LIST_DIR}/nsis_setup.cmake)
endif()
