# The resources of the Windows programs, made from the templates in app/resources/windows with
# the project's version:
#   TORVANE_WINDOWS_RC       the resource script of Torvane.exe (icon, manifest, version record),
#                            in TORVANE_GENERATED_DIR/windows
#   Torvane-version.rc, torvane-number-version.rc
#                            the version records of the two programs, beside it, both made from
#                            the one template VersionInfo.rc.in with the project's version,
#                            copyright holder and year
#   torvane_add_windows_resources(<target>)
#                            compiles TORVANE_WINDOWS_RC into <target>, an executable of a Windows
#                            build
#   torvane_add_version_resource(<target>)
#                            compiles the version record of torvane-number.exe into <target>
# The script names "Torvane.ico" and the manifests by bare names: the generated folder and the
# icon's source folder are its include folders.

set(TORVANE_WINDOWS_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/app/resources/windows")
set(TORVANE_WINDOWS_GENERATED_DIR "${TORVANE_GENERATED_DIR}/windows")
foreach(_file Torvane.rc Torvane.manifest Torvane-anyarch.manifest)
    configure_file("${TORVANE_WINDOWS_RESOURCES_DIR}/${_file}.in"
                   "${TORVANE_WINDOWS_GENERATED_DIR}/${_file}" @ONLY)
endforeach()
set(TORVANE_WINDOWS_RC "${TORVANE_WINDOWS_GENERATED_DIR}/Torvane.rc")

# The version records: one template, so that the programs' records cannot drift apart.
set(TORVANE_VERSION_RESOURCE_TEMPLATE "${TORVANE_WINDOWS_RESOURCES_DIR}/VersionInfo.rc.in")
function(_torvane_version_record internal_name file_name description)
    set(TORVANE_RC_INTERNAL_NAME "${internal_name}")
    set(TORVANE_RC_FILE_NAME "${file_name}")
    set(TORVANE_RC_DESCRIPTION "${description}")
    configure_file("${TORVANE_VERSION_RESOURCE_TEMPLATE}"
                   "${TORVANE_WINDOWS_GENERATED_DIR}/${internal_name}-version.rc" @ONLY)
endfunction()
_torvane_version_record(Torvane Torvane.exe "Torvane - numbers the lines of a text")
_torvane_version_record(torvane-number torvane-number.exe
                        "torvane-number - numbers the lines of a text file or pipe")
set(TORVANE_WINDOWS_ICON "${TORVANE_WINDOWS_RESOURCES_DIR}/Torvane.ico")
set(TORVANE_WINDOWS_RC_INCLUDE_DIRS "${TORVANE_WINDOWS_GENERATED_DIR}"
    "${TORVANE_WINDOWS_RESOURCES_DIR}")

function(torvane_add_windows_resources target)
    if(NOT WIN32)
        return()
    endif()
    enable_language(RC)
    target_sources(${target} PRIVATE "${TORVANE_WINDOWS_RC}")
    set_property(SOURCE "${TORVANE_WINDOWS_RC}" TARGET_DIRECTORY ${target} APPEND PROPERTY
        INCLUDE_DIRECTORIES ${TORVANE_WINDOWS_RC_INCLUDE_DIRS})
    set_property(SOURCE "${TORVANE_WINDOWS_RC}" TARGET_DIRECTORY ${target} APPEND PROPERTY
        OBJECT_DEPENDS
            "${TORVANE_WINDOWS_ICON}"
            "${TORVANE_WINDOWS_GENERATED_DIR}/Torvane.manifest"
            "${TORVANE_WINDOWS_GENERATED_DIR}/Torvane-anyarch.manifest"
            "${TORVANE_WINDOWS_GENERATED_DIR}/Torvane-version.rc")
    # The designed manifest names the x86 common controls, which only a 32-bit x86 process
    # can load; any other build takes the same manifest for every architecture.
    if(NOT (CMAKE_SIZEOF_VOID_P EQUAL 4
            AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|X86|i[3-6]86|AMD64|x86_64)$"))
        set_property(SOURCE "${TORVANE_WINDOWS_RC}" TARGET_DIRECTORY ${target} APPEND PROPERTY
            COMPILE_DEFINITIONS TORVANE_MANIFEST_ANY_ARCH)
    endif()
    if(MSVC)
        # The manifest comes from the resource script; a second one from the linker would
        # clash with it.
        target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
endfunction()

function(torvane_add_version_resource target)
    if(NOT WIN32)
        return()
    endif()
    enable_language(RC)
    target_sources(${target} PRIVATE "${TORVANE_WINDOWS_GENERATED_DIR}/${target}-version.rc")
endfunction()
