# What a person does on the CHECKIN tab, against the demo server.
tallivo_add_test(tst_qml_checkin
    SOURCES tst_qml_checkin.cpp ../app/checkin_fixture.h
    LIBS tallivo-app tallivo-appplugin tallivo-demo Qt6::QuickTest Qt6::Quick)
target_compile_definitions(tst_qml_checkin PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/checkin")
