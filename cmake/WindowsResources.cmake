# The resources of Torvane.exe (icon, manifest, version record), made from the templates in
# app/resources/windows with the project's version:
#   TORVANE_WINDOWS_RC       the resource script to compile, in TORVANE_GENERATED_DIR/windows
#   torvane_add_windows_resources(<target>)
#                            compiles it into <target>, an executable of a Windows build
# The script names "Torvane.ico" and the manifests by bare names: the generated folder and the
# icon's source folder are its include folders.

set(TORVANE_WINDOWS_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/app/resources/windows")
set(TORVANE_WINDOWS_GENERATED_DIR "${TORVANE_GENERATED_DIR}/windows")
foreach(_file Torvane.rc Torvane.manifest Torvane-anyarch.manifest)
    configure_file("${TORVANE_WINDOWS_RESOURCES_DIR}/${_file}.in"
                   "${TORVANE_WINDOWS_GENERATED_DIR}/${_file}" @ONLY)
endforeach()
set(TORVANE_WINDOWS_RC "${TORVANE_WINDOWS_GENERATED_DIR}/Torvane.rc")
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
            "${TORVANE_WINDOWS_GENERATED_DIR}/Torvane-anyarch.manifest")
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
