# SPDX-License-Identifier: MIT
# The Debian packages: `cpack -G DEB` in a Linux build folder packs what `cmake --install`
# puts in place under /usr, one package per install component: plorvik, the program with
# its desktop entry, icons, AppStream metainfo and manual page; libplorvik1, the shared
# library and the translations of its texts; libplorvik-dev, what programs build against it with. Each has the copyright and
# changelog that Debian policy asks of every package.

# Debian's Maintainer field, "Name <address>". The default is a placeholder in the reserved
# .invalid domain until the project has a public address; a packager sets their own.
set(PLORVIK_MAINTAINER "plorvik developers <no-address-yet@plorvik.invalid>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
if(NOT PLORVIK_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
    message(FATAL_ERROR "PLORVIK_MAINTAINER is '${PLORVIK_MAINTAINER}'; it must read \"Name <address>\"")
endif()

set(CPACK_GENERATOR DEB)
# The library's packages are named after its soname, as Debian's are.
set(PLORVIK_library_PACKAGE libplorvik${PROJECT_VERSION_MAJOR})
set(PLORVIK_development_PACKAGE libplorvik-dev)
set(CPACK_PACKAGE_NAME plorvik)
set(CPACK_PACKAGE_VENDOR "the plorvik developers")
set(CPACK_PACKAGE_CONTACT "${PLORVIK_MAINTAINER}")
# Each package's description is its component's, summary first. Wrapped by hand: CPack keeps the lines as they are, and Debian wants them under 80 columns.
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
foreach(component library development)
    install(FILES resources/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PLORVIK_${component}_PACKAGE} COMPONENT ${component})
endforeach()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library development)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME plorvik)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${PLORVIK_library_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${PLORVIK_development_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# No summary common to the three: CPack would put it above each package's own. Its
# default is the one it leaves out.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "${PROJECT_DESCRIPTION}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "XY graph pop-up for C and C++ programs - shared library
plorvik's graph pop-up as a library: one C call shows arrays of doubles
as an XY graph in a modal window, whose user can read each sample's exact
value, zoom, copy and save the graph, and returns once it is dismissed.
.
This package holds the shared library.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "XY graph pop-up for C and C++ programs - development files
plorvik's graph pop-up as a library: one C call shows arrays of doubles
as an XY graph in a modal window, whose user can read each sample's exact
value, zoom, copy and save the graph, and returns once it is dismissed.
.
This package holds the C and C++ headers, the static library, and the files
that CMake's find_package(plorvik) and pkg-config read.")
# libplorvik1's shlibs, so that the programs built on it depend on it; the -dev package
# depends on the library of its own version and on what the static library links.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${PLORVIK_library_PACKAGE} (= ${PROJECT_VERSION}), libgtk-3-dev, libx11-dev, libwayland-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
# The program's texts are in the catalogues the library's package carries (po/), of the
# same version; dpkg-shlibdeps adds the libraries it links.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "${PLORVIK_library_PACKAGE} (= ${PROJECT_VERSION})")
# dpkg's ldconfig trigger brings the linker's cache up to date, as Debian asks. (CPack
# also writes ldconfig calls into postinst and postrm, which the trigger makes redundant.)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/debian/libplorvik/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
