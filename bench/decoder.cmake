# A guest search answer decoded through a document against the streaming reader: time, and the
# peak memory of one process per decoder.
add_executable(bench_guest_decoder bench_guest_decoder.cpp)
target_link_libraries(bench_guest_decoder PRIVATE tallivo-core tallivo_warnings)
