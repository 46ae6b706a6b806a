# What a person does on the SEARCH and SETTINGS tabs, against the demo server.
tallivo_add_test(tst_search_qml
    SOURCES tst_search_qml.cpp
    LIBS tallivo-app tallivo-appplugin tallivo-demo Qt6::QuickTest)
target_compile_definitions(tst_search_qml PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/search")
