# EventService::getEvents against bare QNetworkAccessManager requests to the same demo server.
add_executable(bench_get_events bench_get_events.cpp)
target_link_libraries(bench_get_events PRIVATE tallivo-core tallivo-demo tallivo-fixtures
    bench_support tallivo_warnings)
