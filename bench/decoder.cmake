# What the guest-list benchmarks share: the synthetic answer, the parser floor, /proc readings.
add_library(bench_guest_support STATIC support/guest_answers.h support/guest_answers.cpp)
target_include_directories(bench_guest_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(bench_guest_support PUBLIC tallivo-core PRIVATE tallivo_warnings)
# Guest answers of growing size decoded as the search screen decodes them, against a SAX pass.
add_executable(bench_decode_guests bench_decode_guests.cpp)
target_link_libraries(bench_decode_guests PRIVATE bench_guest_support tallivo_warnings)
# A guest search answer decoded through a document against the streaming reader: time, and the
# peak memory of one process per decoder. The document decoding is the tests' reference; a build
# without the tests builds it here.
if(NOT TARGET tallivo-record-reference)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/reference ${PROJECT_BINARY_DIR}/tests/reference)
endif()
add_executable(bench_guest_decoder bench_guest_decoder.cpp)
target_link_libraries(bench_guest_decoder
    PRIVATE bench_guest_support tallivo-record-reference tallivo_warnings)
