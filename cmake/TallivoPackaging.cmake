# Installation as a desktop application (cmake --install) and the Debian package built from it
# (cpack, see scripts/package). Included last: it refers to targets made in the subdirectories.
include(GNUInstallDirs)

# One reverse-DNS id names the desktop entry, the metainfo, the icon, the window's desktop file
# name and the site configuration folder (/etc/xdg/<id>/). Renaming it renames the files in
# packaging/ too.
set(TALLIVO_APP_ID "de.tallivo.scanner")
# The date of the release entry in the metainfo and the changelog: set it with the version.
set(TALLIVO_RELEASE_DATE "2026-12-17")
# The repository states no licence yet; this placeholder validates and reserves all rights.
set(TALLIVO_PROJECT_LICENSE "LicenseRef-proprietary")
set(TALLIVO_PACKAGE_CONTACT "Tallivo Scanner maintainers <scanner@tallivo.invalid>"
    CACHE STRING "Maintainer of the Debian package")

target_compile_definitions(tallivo-core PRIVATE TALLIVO_APP_ID="${TALLIVO_APP_ID}")

set(_tallivo_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_tallivo_generated ${PROJECT_BINARY_DIR}/packaging)

# The program takes its libraries from the system: no search path of its own ($ORIGIN/../lib from
# the Qt project setup would only make /usr/lib searched twice).
set_target_properties(tallivo-scanner PROPERTIES INSTALL_RPATH "")
install(TARGETS tallivo-scanner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The print and media plug-ins, where the program looks for them (src/app/plugins.cmake).
# Not executable, as Debian's policy asks of shared libraries.
get_property(_tallivo_plugin_dir GLOBAL PROPERTY TALLIVO_PLUGIN_INSTALL_DIR)
install(TARGETS tallivo-print tallivo-media LIBRARY DESTINATION ${_tallivo_plugin_dir}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${_tallivo_packaging}/${TALLIVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_tallivo_packaging}/${TALLIVO_APP_ID}.metainfo.xml.in
               ${_tallivo_generated}/${TALLIVO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_tallivo_generated}/${TALLIVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_tallivo_packaging}/${TALLIVO_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# What Debian's policy asks of every package: the copyright, a compressed changelog (changelog.gz:
# the version has no Debian revision, the package is native) and a manual page for the program.
# gzip -n leaves the time stamp out, so that the same sources give the same package.
set(CPACK_PACKAGE_NAME tallivo-scanner)
set(CPACK_PACKAGE_CONTACT "${TALLIVO_PACKAGE_CONTACT}")
execute_process(COMMAND date -u -R -d "${TALLIVO_RELEASE_DATE}"
                OUTPUT_VARIABLE TALLIVO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${_tallivo_packaging}/changelog.in ${_tallivo_generated}/changelog @ONLY)
configure_file(${_tallivo_packaging}/tallivo-scanner.1.in ${_tallivo_generated}/tallivo-scanner.1
               @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
foreach(_file changelog tallivo-scanner.1)
    add_custom_command(OUTPUT ${_tallivo_generated}/${_file}.gz
        COMMAND ${GZIP_EXECUTABLE} -n -9 -c ${_tallivo_generated}/${_file}
                > ${_tallivo_generated}/${_file}.gz
        DEPENDS ${_tallivo_generated}/${_file}
        VERBATIM)
endforeach()
add_custom_target(tallivo-package-docs ALL
    DEPENDS ${_tallivo_generated}/changelog.gz ${_tallivo_generated}/tallivo-scanner.1.gz)
install(FILES ${_tallivo_packaging}/copyright ${_tallivo_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
# The site configuration's keys, for the venue's IT (the man page names it).
install(FILES ${PROJECT_SOURCE_DIR}/config/example.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${_tallivo_generated}/tallivo-scanner.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack installs what scripts/package built (the program alone) instead of building every target
# of the tree first; a plain `cmake --install` likewise expects a finished build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR Tallivo)
set(CPACK_PACKAGE_VERSION ${TALLIVO_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "door check-in client for Tallivo event servers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Staff at the entrance of an event sign in with their server account, scan a\n"
    "guest's ticket or search the guest list of a current event, check the guest\n"
    "and the escort persons in or out, and print the guest's name badge.\n"
    "The server addresses of a venue go into\n"
    "/etc/xdg/${TALLIVO_APP_ID}/tallivo-scanner.ini.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees only linked libraries. The QML modules, the window system plugins and the SVG
# image plugin are loaded at run time: without them the program does not start on a machine that
# has no Qt development packages. scripts/check-package compares this list with the QML imports.
# The camera reads frames through Qt Multimedia's GStreamer backend, which needs the base and good
# plugin sets (appsink, video conversion, v4l2src).
set(TALLIVO_RUNTIME_PACKAGES
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
    qml6-module-qtquick-shapes qml6-module-qtmultimedia qt6-qpa-plugins libqt6svg6
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
list(JOIN TALLIVO_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The session token is kept in a Secret Service; desktops other than GNOME bring their own. On a
# Wayland desktop the window is a native one with qt6-wayland; without it Qt falls back to X11
# (XWayland) with a warning.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-wayland")
include(CPack)
