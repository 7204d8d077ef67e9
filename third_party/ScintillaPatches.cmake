# Scintilla as the build compiles it: the release, kept unchanged in third_party/scintilla, with
# the patches that third_party/scintilla-patches/series names applied in that order, as Debian's
# quilt applies debian/patches. Included by third_party/CMakeLists.txt, which makes the tree at
# configure time, and by CheckScintilla.cmake, the test that checks it.

# The patch files SERIES names, one a line, in order; blank lines and lines starting with # are
# not names.
function(scintilla_patch_series series out)
    file(STRINGS "${series}" lines)
    set(patches)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line AND NOT line MATCHES "^#")
            list(APPEND patches "${line}")
        endif()
    endforeach()
    set(${out} "${patches}" PARENT_SCOPE)
endfunction()

# Every file under DIR, as paths relative to it, sorted.
function(scintilla_tree_files dir out)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
    list(SORT files)
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Makes WORK a copy of RELEASE with every patch of PATCHES/series applied. A patch must apply
# exactly (its lines may have moved, but no context may differ): one that does not stops the
# configuration with patch's report, since it was written for other code and wants refreshing.
function(scintilla_apply_patches)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "RELEASE;PATCHES;PATCH_PROGRAM;WORK" "")
    file(REMOVE_RECURSE "${arg_WORK}")
    file(MAKE_DIRECTORY "${arg_WORK}")
    file(COPY "${arg_RELEASE}/" DESTINATION "${arg_WORK}")
    scintilla_patch_series("${arg_PATCHES}/series" patches)
    foreach(patch IN LISTS patches)
        execute_process(
            COMMAND "${arg_PATCH_PROGRAM}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- --directory "${arg_WORK}" --input "${arg_PATCHES}/${patch}"
            RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${patch} does not apply to ${arg_RELEASE}:\n${report}")
        endif()
    endforeach()
endfunction()

# Sets OUT to the paths (relative to both) whose files differ between the trees A and B, or that
# one of them lacks.
function(scintilla_tree_differences a b out)
    scintilla_tree_files("${a}" files_a)
    scintilla_tree_files("${b}" files_b)
    set(differences ${files_a} ${files_b})
    list(REMOVE_DUPLICATES differences)
    foreach(file IN LISTS files_a)
        if(EXISTS "${b}/${file}")
            file(SHA256 "${a}/${file}" hash_a)
            file(SHA256 "${b}/${file}" hash_b)
            if(hash_a STREQUAL hash_b)
                list(REMOVE_ITEM differences "${file}")
            endif()
        endif()
    endforeach()
    set(${out} "${differences}" PARENT_SCOPE)
endfunction()

# Makes DESTINATION the release with its patches: only the files that differ from what is there
# are written, and files the patched release lacks are removed, so that the build recompiles what
# a change of the release or of a patch touched, and nothing else.
function(scintilla_patched_tree)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "RELEASE;PATCHES;PATCH_PROGRAM;WORK;DESTINATION" "")
    scintilla_apply_patches(RELEASE "${arg_RELEASE}" PATCHES "${arg_PATCHES}"
                            PATCH_PROGRAM "${arg_PATCH_PROGRAM}" WORK "${arg_WORK}")
    scintilla_tree_files("${arg_WORK}" made)
    foreach(file IN LISTS made)
        get_filename_component(folder "${arg_DESTINATION}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${arg_WORK}/${file}" "${arg_DESTINATION}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    scintilla_tree_files("${arg_DESTINATION}" present)
    list(REMOVE_ITEM present ${made})
    foreach(file IN LISTS present)
        file(REMOVE "${arg_DESTINATION}/${file}")
    endforeach()
    file(REMOVE_RECURSE "${arg_WORK}")
endfunction()
