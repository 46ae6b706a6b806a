# Configuration, the HTTP layer and the endpoint services.
tallivo_add_test(tst_app_config SOURCES tst_app_config.cpp LIBS tallivo-core)
target_compile_definitions(tst_app_config PRIVATE OPENSSL_EXECUTABLE="${OPENSSL_EXECUTABLE}")

tallivo_add_test(tst_http_encoding SOURCES tst_http_encoding.cpp LIBS tallivo-core)

# Every request and answer over real TLS against the demo server; the client trusts only its CA.
tallivo_add_test(tst_http_wire SOURCES tst_http_wire.cpp LIBS tallivo-core tallivo-demo)

# Answers read while they arrive: the body's pieces at a test server's pace, cut short, abandoned.
tallivo_add_test(tst_http_stream SOURCES tst_http_stream.cpp LIBS tallivo-core tallivo-demo)
