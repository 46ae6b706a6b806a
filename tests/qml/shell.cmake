# Qt Quick Tests of the shell's views: login, menu, banners and the shared controls.
tallivo_add_test(tst_shell_qml SOURCES tst_shell_qml.cpp shell_test_support.h
    LIBS tallivo-app tallivo-appplugin tallivo-demo Qt6::QuickTest QCoro6::Core)
target_include_directories(tst_shell_qml PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
    ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tst_shell_qml PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/shell")
