# Guest answers of growing size decoded as the search screen decodes them, against a SAX pass.
add_executable(bench_decode_guests bench_decode_guests.cpp)
target_link_libraries(bench_decode_guests PRIVATE tallivo-core tallivo_warnings)
