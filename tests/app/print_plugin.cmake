# The print service of the program, loaded from its plug-in at the first badge.
tallivo_add_test(tst_print_plugin
    SOURCES tst_print_plugin.cpp
    LIBS tallivo-app tallivo-demo Qt6::Widgets Qt6::PrintSupport)
target_compile_definitions(tst_print_plugin PRIVATE
    TALLIVO_PRINT_PLUGIN="$<TARGET_FILE:tallivo-print>")
add_dependencies(tst_print_plugin tallivo-print)
