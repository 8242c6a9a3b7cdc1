# SPDX-License-Identifier: MIT
# What Windows users download: `cpack` in a Windows build folder packs what `cmake --install`
# puts in place (plorvik.exe stripped, LICENSE.txt, README.txt) three times over:
#   plorvik-<version>-win64.zip (or -win32)        to unpack anywhere and run;
#   plorvik-<version>-win64.msi (or -win32)        an installer made with wixl (msitools) from
#                                                  resources/plorvik.wxs, by cmake/wixl_msi.cmake;
#   plorvik-<version>-win64-setup.exe (or -win32)  a setup program made with makensis (NSIS)
#                                                  from resources/plorvik.nsi, by cmake/nsis_setup.cmake;
# and SHA256SUMS beside them (cmake/checksums.cmake). The program is signed (Authenticode,
# cmake/authenticode.cmake) before any is made of it, and each installer once it is made.
find_program(PLORVIK_WIXL wixl DOC "wixl from msitools, which builds the .msi")
find_program(PLORVIK_MSIBUILD msibuild DOC "msibuild from msitools, which completes the .msi's File table")
find_program(PLORVIK_OSSLSIGNCODE osslsigncode DOC "osslsigncode, which signs the programs and the .msi")
find_program(PLORVIK_OPENSSL openssl DOC "openssl, which makes the test certificate")
find_program(PLORVIK_RSVG_CONVERT rsvg-convert DOC "rsvg-convert, which renders the installer's icons")
find_program(PLORVIK_MAKENSIS makensis DOC "makensis from NSIS, which builds the setup program")
if(NOT PLORVIK_WIXL OR NOT PLORVIK_MSIBUILD)
    message(WARNING "wixl or msibuild (Debian packages wixl, msitools) not found: cpack makes no .msi")
endif()
if(NOT PLORVIK_MAKENSIS)
    message(WARNING "makensis (Debian package nsis) not found: cpack makes no setup program")
endif()
# The project's page, for Apps & features' help link. The default is a placeholder in the
# reserved .invalid domain, as the metainfo's, until the project has a public one.
set(PLORVIK_URL "https://plorvik.invalid/" CACHE STRING "The project's web page, which the installers link to")
if(NOT PLORVIK_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert not found: install the Debian package librsvg2-bin (tools/install-deps test)")
endif()

# ---- Signing -------------------------------------------------------------------------------
set(PLORVIK_SIGN_PKCS12 "" CACHE FILEPATH
    "The code-signing certificate and its key, as a PKCS#12 file; empty: a test certificate of the build's own")
set(PLORVIK_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "A file holding the PKCS#12 file's password; empty: the environment variable PLORVIK_SIGN_PASSWORD, read by cpack")
set(PLORVIK_SIGN_TIMESTAMP_URL "" CACHE STRING
    "An RFC 3161 time-stamp server to stamp the signatures with; empty: no time stamp")

# The build's signing folder, which only its owner may enter: the test certificate's key
# and password, and for a moment the password of a real one, are kept there.
set(PLORVIK_SIGN_DIR ${PROJECT_BINARY_DIR}/signing)
file(MAKE_DIRECTORY ${PLORVIK_SIGN_DIR})
file(CHMOD ${PLORVIK_SIGN_DIR} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# A self-signed code-signing certificate, its subject plain about what it is for.
function(plorvik_make_test_certificate dir)
    set(subject "/O=plorvik developers/CN=plorvik test build, not for distribution")
    foreach(step
            "rand;-hex;-out;${dir}/test-certificate.password;32"
            "req;-x509;-newkey;rsa:3072;-sha256;-days;3650;-nodes;-subj;${subject};-addext;keyUsage=critical,digitalSignature;-addext;extendedKeyUsage=codeSigning;-keyout;${dir}/test-certificate.key;-out;${dir}/test-certificate.pem"
            "pkcs12;-export;-name;plorvik test build;-inkey;${dir}/test-certificate.key;-in;${dir}/test-certificate.pem;-passout;file:${dir}/test-certificate.password;-out;${dir}/test-certificate.p12")
        execute_process(COMMAND ${PLORVIK_OPENSSL} ${step} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
        if(NOT status EQUAL 0)
            string(STRIP "${error}" error)
            message(FATAL_ERROR "openssl could not make the test certificate in ${dir}: ${error}")
        endif()
    endforeach()
    file(REMOVE ${dir}/test-certificate.key)  # the PKCS#12 file holds it
endfunction()

if(PLORVIK_SIGN_PKCS12)
    # Without a time stamp a signature stops verifying when the certificate expires, and
    # every copy downloaded before then with it.
    if(PLORVIK_SIGN_TIMESTAMP_URL STREQUAL "")
        message(WARNING "PLORVIK_SIGN_PKCS12 is set but PLORVIK_SIGN_TIMESTAMP_URL is not: the packages' signatures "
                        "carry no time stamp and stop verifying once ${PLORVIK_SIGN_PKCS12}'s certificate expires. "
                        "Configure with -DPLORVIK_SIGN_TIMESTAMP_URL=<an RFC 3161 server of your certificate authority>.")
    endif()
    set(sign_pkcs12 ${PLORVIK_SIGN_PKCS12})
    set(sign_password_file "${PLORVIK_SIGN_PASSWORD_FILE}")
    set(PLORVIK_TEST_CERTIFICATE "")
else()
    set(sign_pkcs12 ${PLORVIK_SIGN_DIR}/test-certificate.p12)
    set(sign_password_file ${PLORVIK_SIGN_DIR}/test-certificate.password)
    # The certificate the tests verify the signatures against.
    set(PLORVIK_TEST_CERTIFICATE ${PLORVIK_SIGN_DIR}/test-certificate.pem)
    if(NOT EXISTS ${sign_pkcs12} OR NOT EXISTS ${sign_password_file} OR NOT EXISTS ${PLORVIK_TEST_CERTIFICATE})
        if(NOT PLORVIK_OPENSSL)
            message(FATAL_ERROR "openssl not found: install the Debian package openssl, or configure with -DPLORVIK_SIGN_PKCS12=FILE")
        endif()
        plorvik_make_test_certificate(${PLORVIK_SIGN_DIR})
    endif()
    message(STATUS "No PLORVIK_SIGN_PKCS12: signing with the test certificate ${PLORVIK_TEST_CERTIFICATE}; the packages are a test build, not for distribution")
endif()

# ---- The installer's icon ------------------------------------------------------------------
# The shortcut's and Apps & features' icon, 16 to 256 px in 32-bit colour, rendered from
# the scalable icon; the program file itself keeps its two 16-colour icons (plorvik.rc).
set(PLORVIK_SHELL_ICON ${PROJECT_BINARY_DIR}/generated/plorvik-shell.ico)
set(shell_icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/scalable/apps/plorvik.svg)
add_custom_command(
    OUTPUT ${PLORVIK_SHELL_ICON}
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/resources/make_shell_icon.py
            --svg ${shell_icon_svg} --rsvg-convert ${PLORVIK_RSVG_CONVERT} --out ${PLORVIK_SHELL_ICON}
    DEPENDS ${shell_icon_svg} ${PROJECT_SOURCE_DIR}/resources/make_shell_icon.py ${PROJECT_SOURCE_DIR}/resources/make_icons.py
    COMMENT "Drawing the installer's icon, 16 to 256 px"
    VERBATIM)
add_custom_target(plorvik_shell_icon ALL DEPENDS ${PLORVIK_SHELL_ICON})

# The next patch release, the first version above this one that Windows Installer tells
# apart; the upgrade tests build it (tests/resources), in a folder of their own.
math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
set(PLORVIK_NEXT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
set(PLORVIK_UPGRADE_BUILD ${PROJECT_BINARY_DIR}/upgrade-${PLORVIK_NEXT_VERSION})

# ---- The packages --------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME plorvik)
set(CPACK_PACKAGE_VENDOR "plorvik developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME plorvik-${PROJECT_VERSION}-${PLORVIK_PACKAGE_SYSTEM})
set(CPACK_STRIP_FILES ON)  # with the tool chain's strip: most of the unstripped file is debug information
set(CPACK_GENERATOR ZIP)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/sign_programs.cmake)
# SHA256SUMS beside the packages, for whoever downloads them to check.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/checksums.cmake)

# Read by the CPack scripts (CPack passes on every CPACK_ variable).
set(CPACK_PLORVIK_DISPLAY_NAME "${PLORVIK_DISPLAY_NAME}")
set(CPACK_PLORVIK_OSSLSIGNCODE "${PLORVIK_OSSLSIGNCODE}")
set(CPACK_PLORVIK_SIGN_PKCS12 "${sign_pkcs12}")
set(CPACK_PLORVIK_SIGN_PASSWORD_FILE "${sign_password_file}")
set(CPACK_PLORVIK_SIGN_TIMESTAMP_URL "${PLORVIK_SIGN_TIMESTAMP_URL}")
set(CPACK_PLORVIK_SIGN_DIR "${PLORVIK_SIGN_DIR}")
# The same for what is signed outside CPack (cmake/sign_file.cmake).
set(PLORVIK_SIGN_SETTINGS ${PLORVIK_SIGN_DIR}/settings.cmake)
set(sign_settings "")
foreach(variable OSSLSIGNCODE SIGN_PKCS12 SIGN_PASSWORD_FILE SIGN_TIMESTAMP_URL SIGN_DIR)
    string(APPEND sign_settings "set(CPACK_PLORVIK_${variable} [==[${CPACK_PLORVIK_${variable}}]==])\n")
endforeach()
file(CONFIGURE OUTPUT ${PLORVIK_SIGN_SETTINGS} CONTENT "${sign_settings}" @ONLY)

set(CPACK_PLORVIK_INSTALLERS "")
if(PLORVIK_WIXL AND PLORVIK_MSIBUILD)
    list(APPEND CPACK_PLORVIK_INSTALLERS msi)
endif()
if(PLORVIK_MAKENSIS)
    list(APPEND CPACK_PLORVIK_INSTALLERS setup)
endif()
if(CPACK_PLORVIK_INSTALLERS)
    list(APPEND CPACK_GENERATOR External)
    # The External generator stages the installed files and hands them to our script.
    set(CPACK_EXTERNAL_ENABLE_STAGING ON)
    set(CPACK_EXTERNAL_REQUESTED_VERSIONS 1.0)
    set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/windows_installers.cmake)
    set(CPACK_PLORVIK_SIGN_SETTINGS ${PLORVIK_SIGN_SETTINGS})
    set(CPACK_PLORVIK_URL "${PLORVIK_URL}")
    set(CPACK_PLORVIK_MAKENSIS "${PLORVIK_MAKENSIS}")
    set(CPACK_PLORVIK_NSI ${PROJECT_SOURCE_DIR}/resources/plorvik.nsi)
    set(CPACK_PLORVIK_WIXL ${PLORVIK_WIXL})
    set(CPACK_PLORVIK_MSIBUILD ${PLORVIK_MSIBUILD})
    set(CPACK_PLORVIK_WXS ${PROJECT_SOURCE_DIR}/resources/plorvik.wxs)
    set(CPACK_PLORVIK_ICON ${PLORVIK_SHELL_ICON})
    set(CPACK_PLORVIK_MSI_PLATFORM ${PLORVIK_MSI_PLATFORM})
    set(CPACK_PLORVIK_VERSION ${PROJECT_VERSION})
    set(CPACK_PLORVIK_FILE_VERSION ${PLORVIK_VERSION_QUAD})
    # The first version above this one that an installer can tell apart (Windows Installer
    # compares three fields): every earlier build of this version is below it.
    set(CPACK_PLORVIK_NEXT_VERSION ${PLORVIK_NEXT_VERSION})
endif()

include(CPack)
