# SPDX-License-Identifier: MIT
# SHA256SUMS beside the downloads, in sha256sum's format ("<hash>  <name>", sorted by name),
# which `sha256sum -c SHA256SUMS` checks (and PowerShell's Get-FileHash reads). Each step
# that makes packages brings its own lines up to date and keeps the others':
#   CPack's post-build script (CPACK_POST_BUILD_SCRIPTS): the packages it just made;
#   cmake -DFILES=a.zip;b.zip -P checksums.cmake: the files named (the developer zip).
# CPack runs the script on the packages where it made them, before it copies them to
# CPACK_PACKAGE_DIRECTORY, where SHA256SUMS goes.
if(DEFINED CPACK_PACKAGE_FILES)
    set(FILES ${CPACK_PACKAGE_FILES})
    set(folder "${CPACK_PACKAGE_DIRECTORY}")
endif()
# CPack's description of its packages (External's .json) is no download.
list(FILTER FILES EXCLUDE REGEX "\\.json$")
if(NOT FILES)
    return()
endif()
if(NOT DEFINED folder)
    list(GET FILES 0 first)
    get_filename_component(folder "${first}" DIRECTORY)
endif()
set(sums "${folder}/SHA256SUMS")

set(lines "")
if(EXISTS "${sums}")
    file(STRINGS "${sums}" lines)
endif()
foreach(file IN LISTS FILES)
    get_filename_component(name "${file}" NAME)
    list(FILTER lines EXCLUDE REGEX "^[0-9a-f]+  \\*?${name}$")
    file(SHA256 "${file}" hash)
    list(APPEND lines "${hash}  ${name}")
endforeach()
# Sorted by file name, for a file that reads the same however often it is rewritten.
set(keyed "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([0-9a-f]+)  (.*)$" "\\2\t\\1" key "${line}")
    list(APPEND keyed "${key}")
endforeach()
list(SORT keyed)
set(text "")
foreach(key IN LISTS keyed)
    string(REGEX REPLACE "^(.*)\t([0-9a-f]+)$" "\\2  \\1" line "${key}")
    string(APPEND text "${line}\n")
endforeach()
file(WRITE "${sums}" "${text}")
