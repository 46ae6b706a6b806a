# The plug-in loader with the program's two plug-ins, and the print service of the program,
# loaded from its plug-in at the first badge.
tallivo_add_test(tst_plugin_loader
    SOURCES tst_plugin_loader.cpp
    LIBS tallivo-app)
target_compile_definitions(tst_plugin_loader PRIVATE
    TALLIVO_PRINT_PLUGIN="$<TARGET_FILE:tallivo-print>"
    TALLIVO_MEDIA_PLUGIN="$<TARGET_FILE:tallivo-media>")
add_dependencies(tst_plugin_loader tallivo-print tallivo-media)

tallivo_add_test(tst_print_plugin
    SOURCES tst_print_plugin.cpp plugin_files.h
    LIBS tallivo-app tallivo-demo Qt6::Widgets Qt6::PrintSupport)
target_compile_definitions(tst_print_plugin PRIVATE
    TALLIVO_PRINT_PLUGIN="$<TARGET_FILE:tallivo-print>")
add_dependencies(tst_print_plugin tallivo-print)
