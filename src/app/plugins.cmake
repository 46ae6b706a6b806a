# The plug-ins' folder and the loader that loads each plug-in at its first use (print.cmake,
# media.cmake). The plug-ins go to a private folder under the library folder (a level below the
# package's own folder: a library directly in a folder of /usr/lib makes CPack add ldconfig
# scripts, which a plug-in does not need); the build tree holds them at the same path relative to
# the program.
include(GNUInstallDirs)
set(TALLIVO_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/tallivo-scanner/plugins)
set_property(GLOBAL PROPERTY TALLIVO_PLUGIN_INSTALL_DIR ${TALLIVO_PLUGIN_INSTALL_DIR})
file(RELATIVE_PATH _tallivo_plugin_dir_from_program
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TALLIVO_PLUGIN_INSTALL_DIR})

target_sources(tallivo-app PRIVATE platform/plugin_loader.h platform/plugin_loader.cpp)
set_property(SOURCE platform/plugin_loader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    TALLIVO_PLUGIN_DIR_FROM_PROGRAM="${_tallivo_plugin_dir_from_program}")
