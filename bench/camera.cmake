# A camera frame to the ticket's text through the frame reader, against ZXing-cpp alone; and a
# frame of a scene without a code, against ZXing-cpp alone finding nothing in it.
add_executable(bench_camera_scan bench_camera_scan.cpp)
target_link_libraries(bench_camera_scan PRIVATE tallivo-app tallivo-fixtures bench_support
    Qt6::Multimedia ZXing::ZXing tallivo_warnings)
