# Scans per second through the CHECKIN tab's state against a bare QNetworkAccessManager floor.
add_executable(bench_checkin bench_checkin.cpp)
target_include_directories(bench_checkin PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_checkin PRIVATE tallivo-app tallivo-demo Qt6::Test tallivo_warnings)
