# The Debian package: what `cmake --install` lays out, under /usr, with the Qt runtime packages
# worked out from the program by dpkg-shlibdeps. `make package` builds it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cross-trainer dashboard served from a desktop window")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "From one window, an operator runs a minimal HTTP server on a chosen address and port. It "
    "serves a web dashboard for a cross-trainer and answers requests for the training data with "
    "simulated training values. The program may bind port 80 without running as root.")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@localhost>")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# setcap, for the maintainer script; without it port 80 would need root. Qt's German texts,
# which the program loads whatever the locale. Liberation Sans, Arial's metrics, for which the
# window's texts and its event log lines are laid out.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, qt6-translations-l10n, fonts-liberation2")
# xdg-open, for "URL im Browser öffnen".
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

set(QUORVANE_INSTALLED_PROGRAM
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${QUORVANE_INSTALL_FOLDER}/quorvane)
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst.in
               ${CMAKE_BINARY_DIR}/packaging/postinst @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# cpack packs what is built; `make package` and the package test build the program first, so
# packing does not build every test as well.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(CPack)
