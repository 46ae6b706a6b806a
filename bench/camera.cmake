# A camera frame to the ticket's text through the frame reader, against ZXing-cpp alone.
add_executable(bench_camera_scan bench_camera_scan.cpp)
target_link_libraries(bench_camera_scan PRIVATE tallivo-app tallivo-fixtures Qt6::Multimedia
    ZXing::ZXing tallivo_warnings)
