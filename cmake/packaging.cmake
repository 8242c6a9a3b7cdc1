# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in a Linux build folder packs what `cmake --install`
# puts in place under /usr: the program, its desktop entry, icons, AppStream metainfo and
# manual page, and the copyright and changelog that Debian policy asks of every package.

# Debian's Maintainer field, "Name <address>". The default is a placeholder in the reserved
# .invalid domain until the project has a public address; a packager sets their own.
set(PLORVIK_MAINTAINER "plorvik developers <no-address-yet@plorvik.invalid>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
if(NOT PLORVIK_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
    message(FATAL_ERROR "PLORVIK_MAINTAINER is '${PLORVIK_MAINTAINER}'; it must read \"Name <address>\"")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plorvik)
set(CPACK_PACKAGE_VENDOR "the plorvik developers")
set(CPACK_PACKAGE_CONTACT "${PLORVIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Wrapped by hand: CPack keeps the lines as they are, and Debian wants them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "plorvik computes 100 samples of y = -10 x^2 for x from 0.00 to 0.99,
exactly as IEEE-754 doubles, and shows them as an XY graph in a modal pop-up
window. Pointing at the curve, or stepping along it with the arrow keys, reads
each sample's exact x and y.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLORVIK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# /usr/share/doc/plorvik: the machine-readable copyright file, and the changelog compressed
# as policy asks (gzip -9, and -n so that no time stamp makes two builds differ).
find_program(PLORVIK_GZIP gzip REQUIRED)
configure_file(resources/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${PLORVIK_GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
    VERBATIM)
add_custom_target(plorvik_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
install(FILES resources/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
