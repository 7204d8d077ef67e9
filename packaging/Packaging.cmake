# The Debian package: `cpack -G DEB` in the build folder makes torvane_VERSION_ARCH.deb with what
# `cmake --install` puts under a prefix, placed under /usr.

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "Torvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Torvane <author@torvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number the lines of a text")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://torvane.example.org")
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

# A Debian package carries its changelog; the program's own folder under share/doc holds it.
if(UNIX AND NOT APPLE)
    include(GNUInstallDirs)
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
