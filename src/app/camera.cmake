# Camera scanning on the CHECKIN tab: the camera behind its platform interface, the frame reader
# (ZXing-cpp on a worker thread) and the camera page.
target_sources(tallivo-app PRIVATE
    camera/scan_image.h camera/scan_image.cpp
    camera/barcode_reader.h camera/barcode_reader.cpp
    camera/frame_scanner.h camera/frame_scanner.cpp
    camera/camera_page_state.h camera/camera_page_state.cpp
    platform/qt_camera.h platform/qt_camera.cpp)
qt_target_qml_sources(tallivo-app QML_FILES pages/CameraPage.qml)
qt_add_resources(tallivo-app "tallivo_camera_icons" PREFIX "/icons" BASE resources/icons FILES
    resources/icons/qr_code_scanner.svg
    resources/icons/close.svg
    resources/icons/flashlight_on.svg)
target_include_directories(tallivo-app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/camera)
target_link_libraries(tallivo-app PUBLIC Qt6::Multimedia ZXing::ZXing)
# ZXing-cpp 1.4 announces that Result::text() becomes UTF-8; take that form now.
target_compile_definitions(tallivo-app PUBLIC ZX_USE_UTF8)
