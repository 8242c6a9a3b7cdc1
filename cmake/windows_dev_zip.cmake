# SPDX-License-Identifier: MIT
# What Windows programmers download: plorvik-dev-<version>-win64.zip (or -win32), made by
# `cmake --build --preset windows --target plorvik_dev_zip`, apart from the users' packages
# (cmake/windows_packaging.cmake), which hold the program alone. One folder of that name:
#   include/plorvik/graph_popup.h, graph_popup.hpp   the C and the C++ interface
#   lib/libplorvik.a                                 the pop-up, for mingw-w64 (debug information stripped)
#   bin/plorvik.dll, lib/libplorvik.dll.a            the pop-up as a DLL (stripped, signed) and its import library
#   lib/pkgconfig/plorvik.pc                         its link line, for pkg-config --static
#   examples/oscillation.c                           the C example the read-me builds
#   README.txt, LICENSE.txt
# Its checksum goes into SHA256SUMS beside it, with the users' packages' (cmake/checksums.cmake).
# Included from the top folder's CMakeLists.txt, once the library and plorvik.pc are defined.

set(dev_name plorvik-dev-${PROJECT_VERSION}-${PLORVIK_PACKAGE_SYSTEM})
set(PLORVIK_DEV_ZIP ${PROJECT_BINARY_DIR}/${dev_name}.zip)
set(dev_stage ${PROJECT_BINARY_DIR}/dev-zip)
set(dev_root ${dev_stage}/${dev_name})

# The read-me's link line is the .pc file's, so that the two cannot tell different stories.
set(PLORVIK_DEV_LINK_LINE "-lplorvik ${PLORVIK_PC_LIBS_PRIVATE}")
# The tool chain's libgcc DLL, which a C++ program linked without -static needs: SEH on x64,
# DWARF-2 unwinding on x86.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(PLORVIK_LIBGCC_DLL libgcc_s_seh-1.dll)
else()
    set(PLORVIK_LIBGCC_DLL libgcc_s_dw2-1.dll)
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/README-windows-dev.txt.in ${PROJECT_BINARY_DIR}/generated/dev/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/generated/dev/LICENSE.txt NEWLINE_STYLE CRLF)

set(dev_headers ${PROJECT_SOURCE_DIR}/include/plorvik/graph_popup.h ${PROJECT_SOURCE_DIR}/include/plorvik/graph_popup.hpp)
add_custom_command(
    OUTPUT ${PLORVIK_DEV_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dev_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dev_root}/include/plorvik ${dev_root}/lib/pkgconfig ${dev_root}/bin ${dev_root}/examples
    COMMAND ${CMAKE_COMMAND} -E copy ${dev_headers} ${dev_root}/include/plorvik
    COMMAND ${CMAKE_STRIP} --strip-debug -o ${dev_root}/lib/libplorvik.a $<TARGET_FILE:plorvik_static>
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${dev_root}/bin/plorvik.dll $<TARGET_FILE:plorvik_dll>
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${PLORVIK_SIGN_SETTINGS} -DFILE=${dev_root}/bin/plorvik.dll
            "-DDESCRIPTION=plorvik run-time library" -P ${PROJECT_SOURCE_DIR}/cmake/sign_file.cmake
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:plorvik_dll> ${dev_root}/lib
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/generated/plorvik.pc ${dev_root}/lib/pkgconfig
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/oscillation.c ${dev_root}/examples
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/generated/dev/README.txt ${PROJECT_BINARY_DIR}/generated/dev/LICENSE.txt ${dev_root}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${PLORVIK_DEV_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${dev_stage} ${CMAKE_COMMAND} -E tar cf ${PLORVIK_DEV_ZIP} --format=zip ${dev_name}
    COMMAND ${CMAKE_COMMAND} -DFILES=${PLORVIK_DEV_ZIP} -P ${PROJECT_SOURCE_DIR}/cmake/checksums.cmake
    DEPENDS plorvik_static plorvik_dll ${dev_headers} ${PROJECT_SOURCE_DIR}/cmake/sign_file.cmake ${PROJECT_BINARY_DIR}/generated/plorvik.pc ${PROJECT_SOURCE_DIR}/examples/oscillation.c
            ${PROJECT_BINARY_DIR}/generated/dev/README.txt ${PROJECT_BINARY_DIR}/generated/dev/LICENSE.txt
    COMMENT "Packing the developer zip ${dev_name}.zip"
    VERBATIM)
add_custom_target(plorvik_dev_zip DEPENDS ${PLORVIK_DEV_ZIP})
