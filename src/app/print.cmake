# Badge printing through a plug-in that carries Qt's printing and PDF libraries, so the program
# loads them at the first badge instead of at every start. The plug-in sits in the plug-in folder
# (plugins.cmake).
# DesktopPrintService is a library of its own that tallivo-app passes on, for the tests that drive
# it directly; the program does not refer to it, so neither it nor its libraries are linked into
# the program (which links with --as-needed).
target_sources(tallivo-app PRIVATE
    platform/print_service_plugin.h
    platform/plugin_print_service.h platform/plugin_print_service.cpp)

add_library(tallivo-desktop-print STATIC
    platform/desktop_print_service.h platform/desktop_print_service.cpp)
target_include_directories(tallivo-desktop-print PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(tallivo-desktop-print
    PUBLIC tallivo-core Qt6::Widgets Qt6::PrintSupport Qt6::Pdf
    PRIVATE tallivo_warnings)
target_link_libraries(tallivo-app PUBLIC tallivo-desktop-print)

add_library(tallivo-print MODULE
    platform/desktop_print_plugin.cpp platform/print_service_plugin.h)
target_link_libraries(tallivo-print PRIVATE tallivo-desktop-print tallivo_warnings)
set_target_properties(tallivo-print PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${_tallivo_plugin_dir_from_program}
    INSTALL_RPATH "")
