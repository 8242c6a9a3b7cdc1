# SPDX-License-Identifier: MIT
# Signs one file in place, outside CPack: the developer zip's plorvik.dll at build time and
# the setup program's uninstaller, which makensis hands over as it writes it (!uninstfinalize).
#   cmake -DSETTINGS=<build>/signing/settings.cmake -DFILE=F -DDESCRIPTION=D -P sign_file.cmake
# SETTINGS holds the CPACK_PLORVIK_SIGN... variables that windows_packaging.cmake settled on.
include(${SETTINGS})
include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
plorvik_sign("${FILE}" "${DESCRIPTION}")
