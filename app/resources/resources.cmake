# The program's resources, included by app/CMakeLists.txt once the targets torvane_app (static
# library) and Torvane (executable) exist:
# - the toolbar images and the application icon, compiled into torvane_app under ":/icons/", so
#   that the executable and every test linking torvane_app find them;
# - on Windows, the icon, the manifest and the version record of Torvane.exe;
# - on Linux, the desktop entry, the AppStream metadata, the icon at every size in the hicolor
#   theme and the window's manual page, installed with the program;
# - tests that compile the Windows resource script and validate the desktop entry and the
#   metadata, each registered only where its tool is found.
# The images are made by tools/icons/make_icons.cpp and committed; they are not rebuilt here.

set(TORVANE_RESOURCES_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(TORVANE_TOOLBAR_IMAGES new open save copy paste number help close)
set(TORVANE_ICON_SIZES 16 32 48 64 128 256)
# The desktop entry and the metadata are named by this id, as the desktop's menus expect.
set(TORVANE_APP_ID org.example.torvane.Torvane)
set(TORVANE_DESKTOP_ENTRY "${TORVANE_RESOURCES_DIR}/linux/${TORVANE_APP_ID}.desktop")
# The metadata and the window's manual page carry the project's version and release date.
set(TORVANE_METAINFO "${TORVANE_GENERATED_DIR}/linux/${TORVANE_APP_ID}.metainfo.xml")
configure_file("${TORVANE_RESOURCES_DIR}/linux/${TORVANE_APP_ID}.metainfo.xml.in"
               "${TORVANE_METAINFO}" @ONLY)
set(TORVANE_WINDOW_MAN_PAGE "${TORVANE_GENERATED_DIR}/linux/Torvane.1")
configure_file("${TORVANE_RESOURCES_DIR}/linux/Torvane.1.in" "${TORVANE_WINDOW_MAN_PAGE}" @ONLY)
# Read by tests/CMakeLists.txt, which checks the page.
set(TORVANE_WINDOW_MAN_PAGE "${TORVANE_WINDOW_MAN_PAGE}" PARENT_SCOPE)

set(_torvane_image_files)
foreach(_name IN LISTS TORVANE_TOOLBAR_IMAGES)
    list(APPEND _torvane_image_files
        "${TORVANE_RESOURCES_DIR}/icons/${_name}.png"
        "${TORVANE_RESOURCES_DIR}/icons/${_name}@2x.png")
endforeach()
foreach(_size IN LISTS TORVANE_ICON_SIZES)
    list(APPEND _torvane_image_files "${TORVANE_RESOURCES_DIR}/icons/torvane-${_size}.png")
endforeach()

# On a static library Qt builds the resources into an object library that every target linking
# torvane_app takes in, so the images register themselves without Q_INIT_RESOURCE.
qt_add_resources(torvane_app "torvane_images"
    PREFIX "/"
    BASE "${TORVANE_RESOURCES_DIR}"
    FILES ${_torvane_image_files}
)

# On Windows: the icon, the manifest and the version record (cmake/WindowsResources.cmake).
torvane_add_windows_resources(Torvane)

if(UNIX AND NOT APPLE)
    include(GNUInstallDirs)
    install(FILES "${TORVANE_DESKTOP_ENTRY}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    find_program(TORVANE_GZIP gzip)
    if(TORVANE_GZIP)
        set(_torvane_man "${CMAKE_CURRENT_BINARY_DIR}/Torvane.1")
        add_custom_command(
            OUTPUT "${_torvane_man}.gz"
            COMMAND "${CMAKE_COMMAND}" -E copy "${TORVANE_WINDOW_MAN_PAGE}" "${_torvane_man}"
            COMMAND "${TORVANE_GZIP}" -9nf "${_torvane_man}"
            DEPENDS "${TORVANE_WINDOW_MAN_PAGE}"
            VERBATIM)
        add_custom_target(Torvane-man ALL DEPENDS "${_torvane_man}.gz")
        install(FILES "${_torvane_man}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    endif()
    install(FILES "${TORVANE_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
    foreach(_size IN LISTS TORVANE_ICON_SIZES)
        install(FILES "${TORVANE_RESOURCES_DIR}/icons/torvane-${_size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps"
            RENAME torvane.png)
    endforeach()
endif()

if(TORVANE_BUILD_TESTS)
    # The top-level file enables testing after adding this directory; tests added here are
    # only kept when testing is already on in this directory.
    enable_testing()

    # The resource script is compiled for real only in a Windows build; a MinGW windres, where
    # one is installed, checks it on any platform. windres needs a C preprocessor and looks for
    # the MinGW gcc by default, so it is handed the compiler of this build instead.
    find_program(TORVANE_WINDRES
        NAMES x86_64-w64-mingw32-windres i686-w64-mingw32-windres windres
        DOC "GNU windres, used to test-compile the Windows resource script")
    if(TORVANE_WINDRES AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        foreach(_variant x86 anyarch)
            set(_define)
            if(_variant STREQUAL "anyarch")
                set(_define -DTORVANE_MANIFEST_ANY_ARCH)
            endif()
            add_test(NAME resources_windows_rc_${_variant}
                COMMAND "${TORVANE_WINDRES}"
                    "--preprocessor=${CMAKE_CXX_COMPILER}"
                    --preprocessor-arg=-E --preprocessor-arg=-xc
                    --preprocessor-arg=-DRC_INVOKED
                    ${_define}
                    -I "${TORVANE_WINDOWS_GENERATED_DIR}" -I "${TORVANE_RESOURCES_DIR}/windows"
                    -i "${TORVANE_WINDOWS_RC}"
                    -O coff
                    -o "${CMAKE_CURRENT_BINARY_DIR}/Torvane_rc_${_variant}.o"
                WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        endforeach()
    endif()

    find_program(TORVANE_DESKTOP_FILE_VALIDATE desktop-file-validate
        DOC "desktop-file-validate from desktop-file-utils")
    if(TORVANE_DESKTOP_FILE_VALIDATE)
        add_test(NAME resources_desktop_entry
            COMMAND "${TORVANE_DESKTOP_FILE_VALIDATE}" "${TORVANE_DESKTOP_ENTRY}")
        # Hints and warnings count as failures too, not only errors.
        set_tests_properties(resources_desktop_entry PROPERTIES
            FAIL_REGULAR_EXPRESSION "error|warning|hint")
    endif()

    find_program(TORVANE_APPSTREAMCLI appstreamcli DOC "appstreamcli from appstream")
    if(TORVANE_APPSTREAMCLI)
        # Offline: the check of the home page's address over the network is left out.
        add_test(NAME resources_metainfo
            COMMAND "${TORVANE_APPSTREAMCLI}" validate --no-net --explain "${TORVANE_METAINFO}")
        set_tests_properties(resources_metainfo PROPERTIES
            FAIL_REGULAR_EXPRESSION "(^|\n)[EW]: ")
    endif()
endif()
