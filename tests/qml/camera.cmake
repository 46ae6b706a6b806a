# The camera page from the CHECKIN tab's button, with a stand-in camera, against the demo server.
tallivo_add_test(tst_qml_camera
    SOURCES tst_qml_camera.cpp ../app/checkin_fixture.h
    LIBS tallivo-app tallivo-appplugin tallivo-demo Qt6::QuickTest Qt6::Quick Qt6::Multimedia
         ZXing::ZXing)
target_compile_definitions(tst_qml_camera PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/camera")
