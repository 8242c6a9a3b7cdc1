# The Debian package: `cpack -G DEB` in the Linux build folder packs what `cmake --install`
# puts in place (the program, its desktop entry and icons) under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plorvik)
set(CPACK_PACKAGE_VENDOR "plorvik developers")
set(CPACK_PACKAGE_CONTACT "plorvik developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "plorvik computes 100 samples of y = -10 x^2 for x from 0.00 to 0.99 and shows them as an XY graph in a pop-up window.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "plorvik developers")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
