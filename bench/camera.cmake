# A camera frame to the ticket's text through the frame reader, against ZXing-cpp alone.
add_executable(bench_camera_scan bench_camera_scan.cpp)
target_include_directories(bench_camera_scan PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
target_link_libraries(bench_camera_scan PRIVATE tallivo-app Qt6::Multimedia ZXing::ZXing
    tallivo_warnings)
