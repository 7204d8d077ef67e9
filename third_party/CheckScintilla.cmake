# The test that Scintilla is vendored as release plus patches:
#   - the release folder holds exactly the released files, byte for byte, as the manifest of the
#     release's checksums lists them (so a change made to it in place is caught: a change belongs
#     in a patch);
#   - every patch of the series applies to it exactly;
#   - the tree the build compiles is that release with those patches, and nothing else.
# Usage: cmake -DRELEASE=dir -DMANIFEST=file -DPATCHES=dir -DPATCH_PROGRAM=patch -DBUILT=dir
#              -DWORK=dir -P CheckScintilla.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ScintillaPatches.cmake")

set(failures)

# The manifest: "SHA256  path" a line, as sha256sum writes it; lines starting with # are notes.
file(STRINGS "${MANIFEST}" lines)
set(listed)
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
        list(APPEND failures "${MANIFEST}: not a checksum line: ${line}")
        continue()
    endif()
    set(expected "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    list(APPEND listed "${file}")
    if(NOT EXISTS "${RELEASE}/${file}")
        list(APPEND failures "${file}: released, but missing from ${RELEASE}")
        continue()
    endif()
    file(SHA256 "${RELEASE}/${file}" actual)
    if(NOT actual STREQUAL expected)
        list(APPEND failures "${file}: changed from the release (make the change a patch)")
    endif()
endforeach()
scintilla_tree_files("${RELEASE}" present)
list(REMOVE_ITEM present ${listed})
foreach(file IN LISTS present)
    list(APPEND failures "${file}: in ${RELEASE}, but not a file of the release")
endforeach()

scintilla_patch_series("${PATCHES}/series" patches)
scintilla_apply_patches(RELEASE "${RELEASE}" PATCHES "${PATCHES}" PATCH_PROGRAM "${PATCH_PROGRAM}"
                        WORK "${WORK}")
scintilla_tree_differences("${WORK}" "${BUILT}" differences)
foreach(file IN LISTS differences)
    list(APPEND failures "${file}: the build's tree is not the release with the patches")
endforeach()
file(REMOVE_RECURSE "${WORK}")

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "Scintilla is not its release with the patches:\n  ${report}")
endif()
list(LENGTH listed released)
list(LENGTH patches patched)
message(STATUS "${released} released files unchanged; ${patched} patches applied exactly; "
               "the build compiles the release with them")
