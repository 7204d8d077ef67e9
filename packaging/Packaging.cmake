# The packages, made from what `cmake --install` puts under a prefix:
# - Linux: `cpack -G DEB` in the build folder makes torvane_VERSION_ARCH.deb, placed under /usr;
# - Windows: `cpack -G ZIP` (or the target torvane-zip) makes Torvane-VERSION-win64.zip, the two
#   programs side by side with README.txt (from packaging/windows/README.txt.in), LICENSE.txt
#   and the licences of the code of others they hold (Scintilla-License.txt); the
#   target torvane-msi makes Torvane-VERSION-win64.msi with wixl (packaging/windows/MakeMsi.cmake).

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "${TORVANE_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Torvane <author@torvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number the lines of a text")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://torvane.example.org")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
if(NOT WIN32)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps from the installed binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description under the summary; CPack indents its lines and marks the empty one.
set(CPACK_PACKAGE_DESCRIPTION "Torvane is a small desktop utility that numbers the lines of a text. Open a
text file, paste from the clipboard or type, choose what stands before and
after each number, whether empty lines are numbered, skipped or removed, and
whether the numbers are right-aligned; the numbered text replaces the
editor's content, ready to be saved or copied.

The command torvane-number applies the same numbering to files and pipes.")

if(WIN32)
    # On Windows everything sits in one folder: Program Files\Torvane, or an unpacked zip.
    # The texts go as plain text with CR LF line ends, which every Windows editor shows; a text
    # that holds characters outside ASCII with a UTF-8 byte-order mark as well, so that Notepad
    # reads it as UTF-8.
    set(TORVANE_WINDOWS_TEXTS_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging/windows")
    function(torvane_install_windows_text content name)
        string(REPLACE "\r\n" "\n" content "${content}")
        string(REPLACE "\n" "\r\n" content "${content}")
        if(NOT content MATCHES "^[\t\r\n -~]*$")
            string(ASCII 239 187 191 _byte_order_mark)
            string(PREPEND content "${_byte_order_mark}")
        endif()
        set(_file "${TORVANE_WINDOWS_TEXTS_DIR}/${name}")
        file(WRITE "${_file}.new" "${content}")
        # Rewritten only when it changes, so that a configure run does not make the packages
        # stale.
        file(COPY_FILE "${_file}.new" "${_file}" ONLY_IF_DIFFERENT)
        file(REMOVE "${_file}.new")
        install(FILES "${_file}" DESTINATION .)
    endfunction()

    # The code of others that the programs hold, each with its licence beside ours: Scintilla.
    set(TORVANE_THIRD_PARTY_NOTICE "")
    set(_torvane_scintilla "${PROJECT_SOURCE_DIR}/third_party/scintilla")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_torvane_scintilla}/License.txt" "${_torvane_scintilla}/version.txt")
    if(EXISTS "${_torvane_scintilla}/License.txt")
        file(READ "${_torvane_scintilla}/License.txt" _torvane_scintilla_license)
        set(_torvane_scintilla_name Scintilla)
        # version.txt holds the version's digits run together: 552 is 5.5.2.
        if(EXISTS "${_torvane_scintilla}/version.txt")
            file(STRINGS "${_torvane_scintilla}/version.txt" _torvane_scintilla_digits LIMIT_COUNT 1)
            if(_torvane_scintilla_digits MATCHES "^([0-9])([0-9])([0-9]+)$")
                set(_torvane_scintilla_name
                    "Scintilla ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
            endif()
        endif()
        string(REGEX MATCH "Copyright [^\n]*" _torvane_scintilla_copyright
               "${_torvane_scintilla_license}")
        set(TORVANE_THIRD_PARTY_NOTICE "
Torvane.exe contains ${_torvane_scintilla_name}, the editing component, under its
own permissive licence, the \"License for Lexilla, Scintilla, and SciTE\":
${_torvane_scintilla_copyright}.
Its full text is in Scintilla-License.txt beside this file.
")
        torvane_install_windows_text("${_torvane_scintilla_license}" Scintilla-License.txt)
    endif()

    # The README for the people who use the programs on Windows, not the developers' README.md.
    set(TORVANE_VERSION "${PROJECT_VERSION}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in"
                 "${PROJECT_SOURCE_DIR}/LICENSE")
    file(READ "${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in" _torvane_readme)
    string(CONFIGURE "${_torvane_readme}" _torvane_readme @ONLY)
    torvane_install_windows_text("${_torvane_readme}" README.txt)
    file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _torvane_license_text)
    torvane_install_windows_text("${_torvane_license_text}" LICENSE.txt)
    # The native window (a target Torvane that is not the Qt program, which installs itself).
    if(TARGET Torvane AND NOT TORVANE_BUILD_APP)
        install(TARGETS Torvane RUNTIME DESTINATION .)
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(TORVANE_WINDOWS_ARCHITECTURE win64)
    else()
        set(TORVANE_WINDOWS_ARCHITECTURE win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(TORVANE_WINDOWS_PACKAGE_NAME "Torvane-${PROJECT_VERSION}-${TORVANE_WINDOWS_ARCHITECTURE}")
    set(CPACK_PACKAGE_FILE_NAME "${TORVANE_WINDOWS_PACKAGE_NAME}")
endif()

include(CPack)

if(WIN32)
    set(TORVANE_ZIP "${CMAKE_BINARY_DIR}/${TORVANE_WINDOWS_PACKAGE_NAME}.zip")
    add_custom_target(torvane-zip
        COMMAND "${CMAKE_CPACK_COMMAND}" -G ZIP --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        COMMENT "Making ${TORVANE_WINDOWS_PACKAGE_NAME}.zip"
        VERBATIM)
    add_dependencies(torvane-zip torvane-number)

    # The installer: per machine, into Program Files\Torvane. Every version shares the upgrade
    # code, so that installing a newer one replaces the one installed; never change it.
    set(TORVANE_MSI_UPGRADE_CODE 8246AD26-3DF8-4485-A37C-AC55570638CD)
    set(TORVANE_MSI "${CMAKE_BINARY_DIR}/${TORVANE_WINDOWS_PACKAGE_NAME}.msi")
    find_program(TORVANE_WIXL wixl DOC "wixl from msitools, which makes the Windows installer")
    if(TORVANE_WIXL)
        # The arguments of packaging/windows/MakeMsi.cmake but the version and the output, which
        # the tests also give for an installer of an older version.
        set(TORVANE_MSI_SCRIPT_ARGUMENTS
            "-DTORVANE_BUILD_DIR=${CMAKE_BINARY_DIR}"
            "-DTORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            "-DTORVANE_WIXL=${TORVANE_WIXL}"
            "-DTORVANE_MSI_UPGRADE_CODE=${TORVANE_MSI_UPGRADE_CODE}"
            "-DTORVANE_MSI_ARCHITECTURE=${TORVANE_WINDOWS_ARCHITECTURE}"
            "-DTORVANE_PUBLISHER=${TORVANE_COPYRIGHT_HOLDER}"
            "-DTORVANE_COPYRIGHT=${TORVANE_COPYRIGHT}"
            "-DTORVANE_LICENSE=${TORVANE_LICENSE}"
            "-DTORVANE_HOMEPAGE=${CPACK_PACKAGE_HOMEPAGE_URL}")
        add_custom_target(torvane-msi
            COMMAND "${CMAKE_COMMAND}" ${TORVANE_MSI_SCRIPT_ARGUMENTS}
                "-DTORVANE_MSI_VERSION=${PROJECT_VERSION}" "-DTORVANE_MSI=${TORVANE_MSI}"
                -P "${PROJECT_SOURCE_DIR}/packaging/windows/MakeMsi.cmake"
            COMMENT "Making ${TORVANE_WINDOWS_PACKAGE_NAME}.msi"
            VERBATIM)
        add_dependencies(torvane-msi torvane-number)
    else()
        message(STATUS "wixl not found: no target torvane-msi")
    endif()
    if(TARGET Torvane)
        add_dependencies(torvane-zip Torvane)
        if(TARGET torvane-msi)
            add_dependencies(torvane-msi Torvane)
        endif()
    endif()

    # Their tests, under wine in the build's prefix: the packages are made first (a fixture),
    # then unpacked, installed, upgraded and removed (tests/install/windows_*.sh).
    find_program(TORVANE_UNZIP unzip)
    find_program(TORVANE_MSIINFO msiinfo)
    find_program(TORVANE_MSIDUMP msidump)
    if(TORVANE_BUILD_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine" AND TORVANE_UNZIP
       AND TORVANE_MSIINFO AND TORVANE_MSIDUMP AND TARGET torvane-msi AND XVFB_EXECUTABLE
       AND XDOTOOL_EXECUTABLE AND OPENBOX_EXECUTABLE)
        set(_torvane_tests "${PROJECT_SOURCE_DIR}/tests/install")
        add_test(NAME windows_packages
                 COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}"
                         --target torvane-zip torvane-msi)
        set_tests_properties(windows_packages PROPERTIES FIXTURES_SETUP windows_packages
                             TIMEOUT 600 RUN_SERIAL TRUE)
        add_test(NAME windows_zip
                 COMMAND "${_torvane_tests}/windows_zip_check.sh" "${TORVANE_ZIP}"
                         "${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}")
        add_test(NAME windows_msi
                 COMMAND "${_torvane_tests}/windows_msi_check.sh" "${TORVANE_MSI}"
                         "${PROJECT_VERSION}" "${TORVANE_MSI_UPGRADE_CODE}"
                         "${PROJECT_SOURCE_DIR}/packaging/windows/MakeMsi.cmake"
                         "${CMAKE_COMMAND}" ${TORVANE_MSI_SCRIPT_ARGUMENTS})
        add_test(NAME windows_zip_window
                 COMMAND "${_torvane_tests}/windows_window_check.sh" zip "${TORVANE_ZIP}")
        add_test(NAME windows_msi_window
                 COMMAND "${_torvane_tests}/windows_window_check.sh" msi "${TORVANE_MSI}")
        set_tests_properties(windows_zip windows_msi windows_zip_window windows_msi_window
            PROPERTIES FIXTURES_REQUIRED "emulator;windows_packages" RUN_SERIAL TRUE TIMEOUT 600
                       ENVIRONMENT "${TORVANE_EMULATOR_ENVIRONMENT}" SKIP_RETURN_CODE 77)
    else()
        message(STATUS "Tests of the Windows packages not registered: wine, unzip, msitools, "
                       "wixl, Xvfb, xdotool or openbox missing")
    endif()
endif()

# A Debian package carries its changelog and its copyright file; the program's own folder under
# share/doc holds them.
if(UNIX AND NOT APPLE)
    include(GNUInstallDirs)
    # The copyright file in Debian's machine-readable format. Each licence's text is taken from its
    # file, from the paragraph that starts with first on: each line indented by one space and an
    # empty line written as " .".
    function(torvane_dep5_licence_text file first out)
        file(READ "${file}" _text)
        string(FIND "${_text}" "${first}" _start)
        if(_start LESS 0)
            message(FATAL_ERROR "${file} does not hold the licence's text (no \"${first}\")")
        endif()
        string(SUBSTRING "${_text}" ${_start} -1 _text)
        string(STRIP "${_text}" _text)
        string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" _text "${_text}")
        string(REPLACE "\n" "\n " _text " ${_text}")
        set(${out} "${_text}" PARENT_SCOPE)
    endfunction()
    # Ours: the MIT licence's paragraphs after the copyright line.
    torvane_dep5_licence_text("${PROJECT_SOURCE_DIR}/LICENSE" "Permission is hereby granted"
                              TORVANE_LICENSE_DEP5_TEXT)
    # Scintilla's: the text after its title and copyright line.
    torvane_dep5_licence_text("${PROJECT_SOURCE_DIR}/third_party/scintilla/License.txt"
                              "All Rights Reserved" TORVANE_SCINTILLA_LICENSE_DEP5_TEXT)
    set(_torvane_copyright "${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${_torvane_copyright}" @ONLY)
    install(FILES "${_torvane_copyright}"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}")
    find_program(TORVANE_GZIP gzip)
    if(TORVANE_GZIP)
        set(_torvane_changelog "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog")
        configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${_torvane_changelog}.txt" @ONLY)
        add_custom_command(
            OUTPUT "${_torvane_changelog}.gz"
            COMMAND "${CMAKE_COMMAND}" -E copy "${_torvane_changelog}.txt" "${_torvane_changelog}"
            COMMAND "${TORVANE_GZIP}" -9nf "${_torvane_changelog}"
            DEPENDS "${_torvane_changelog}.txt"
            VERBATIM)
        add_custom_target(torvane-changelog ALL DEPENDS "${_torvane_changelog}.gz")
        install(FILES "${_torvane_changelog}.gz"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}")
    endif()
endif()
