# The Debian package: `cpack -G DEB` in the build folder makes torvane_VERSION_ARCH.deb with what
# `cmake --install` puts under a prefix, placed under /usr.

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "${TORVANE_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Torvane <author@torvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number the lines of a text")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://torvane.example.org")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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

include(CPack)

# A Debian package carries its changelog and its copyright file; the program's own folder under
# share/doc holds them.
if(UNIX AND NOT APPLE)
    include(GNUInstallDirs)
    # The copyright file in Debian's machine-readable format, its licence text taken from LICENSE:
    # the paragraphs after the copyright line, each line indented by one space and an empty line
    # written as " .".
    file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _torvane_license)
    string(FIND "${_torvane_license}" "Permission is hereby granted" _torvane_license_start)
    if(_torvane_license_start LESS 0)
        message(FATAL_ERROR "LICENSE does not hold the MIT licence's text")
    endif()
    string(SUBSTRING "${_torvane_license}" ${_torvane_license_start} -1 _torvane_license)
    string(STRIP "${_torvane_license}" _torvane_license)
    string(REPLACE "\n\n" "\n.\n" _torvane_license "${_torvane_license}")
    string(REPLACE "\n" "\n " TORVANE_LICENSE_DEP5_TEXT " ${_torvane_license}")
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
