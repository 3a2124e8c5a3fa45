# The Debian package: what `cmake --install` lays out, under /usr, with the Qt runtime packages
# worked out from the program by dpkg-shlibdeps. `make package` builds it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cross-trainer dashboard served from a desktop window")
# One line each, as Debian shows them: no line longer than 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "From one window, an operator runs a minimal HTTP server on a chosen address\n"
    "and port. It serves a web dashboard for a cross-trainer and answers requests\n"
    "for the training data with simulated training values. The program may bind\n"
    "port 80 without running as root.")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@quorvane.org>")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# setcap, for the maintainer script; without it port 80 would need root. Qt's German texts,
# which the program loads whatever the locale. Liberation Sans, Arial's metrics, for which the
# window's texts and its event log lines are laid out. xdg-open, through which "URL im Browser
# öffnen" opens the URL: without it the button only logs that no browser could be opened.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcap2-bin, qt6-translations-l10n, fonts-liberation2, xdg-utils")

set(QUORVANE_INSTALLED_PROGRAM
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${QUORVANE_INSTALL_FOLDER}/quorvane)
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst.in
               ${CMAKE_BINARY_DIR}/packaging/postinst @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The documents Debian asks of every package: the licence, the changelog and the manual page.
# The last two are compressed as Debian wants them, with gzip -9 and without the file's name and
# time, so that the same sources give the same package. Done on configuring, and again whenever
# a source changes, so that packing, which builds no more than the program, finds them made.
find_program(QUORVANE_GZIP gzip REQUIRED)
function(quorvane_gzip source compressed)
    execute_process(COMMAND ${QUORVANE_GZIP} -9 -n -c ${source}
                    OUTPUT_FILE ${compressed} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(_package_docs ${CMAKE_BINARY_DIR}/packaging)
set(_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})
file(STRINGS ${_changelog} _latest_change LIMIT_COUNT 1)
if(NOT _latest_change MATCHES "^quorvane \\(([^)]*)\\) "
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog does not begin with an entry for the version "
                        "${PROJECT_VERSION}: add one at its top")
endif()
# The project is its own upstream, a native package in Debian's terms: its changelog is
# changelog.gz, not changelog.Debian.gz.
quorvane_gzip(${_changelog} ${_package_docs}/changelog.gz)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quorvane.1.in ${_package_docs}/quorvane.1 @ONLY)
quorvane_gzip(${_package_docs}/quorvane.1 ${_package_docs}/quorvane.1.gz)
# The README too, where a Debian user looks for the program's documentation.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
quorvane_gzip(${PROJECT_SOURCE_DIR}/README.md ${_package_docs}/README.md.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_package_docs}/changelog.gz
              ${_package_docs}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
install(FILES ${_package_docs}/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The same sources give the same package: every time in it is that of the latest changelog
# entry, as dpkg-buildpackage has it, unless SOURCE_DATE_EPOCH is set already. CPack reads it
# from its own environment, so the project's CPack file sets it there.
file(STRINGS ${_changelog} _trailers REGEX "^ -- .*>  ")
list(GET _trailers 0 _latest_trailer)
string(REGEX REPLACE "^ -- .*>  " "" _latest_date "${_latest_trailer}")
execute_process(COMMAND date -u -d "${_latest_date}" +%s
                OUTPUT_VARIABLE QUORVANE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackProjectConfig.cmake.in
               ${_package_docs}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${_package_docs}/CPackProjectConfig.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/CPackPermissions.cmake)
# xz, as dpkg-deb packs by default.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# cpack packs what is built; `make package` and the package test build the program first, so
# packing does not build every test as well.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(CPack)
