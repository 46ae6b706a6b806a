# Camera scanning on the CHECKIN tab: the camera page and its state. The camera and the frame
# reader (ZXing-cpp on a worker thread) come from the media plug-in (media.cmake).
target_sources(tallivo-app PRIVATE
    camera/camera_page_state.h camera/camera_page_state.cpp)
qt_target_qml_sources(tallivo-app QML_FILES pages/CameraPage.qml camera/CameraViewfinder.qml)
qt_add_resources(tallivo-app "tallivo_camera_icons" PREFIX "/icons" BASE resources/icons FILES
    resources/icons/qr_code_scanner.svg
    resources/icons/close.svg
    resources/icons/flashlight_on.svg)
target_include_directories(tallivo-app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/camera)
