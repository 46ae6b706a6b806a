# Configuration, the HTTP layer and the endpoint services.
tallivo_add_test(tst_app_config SOURCES tst_app_config.cpp LIBS tallivo-core)
target_compile_definitions(tst_app_config PRIVATE OPENSSL_EXECUTABLE="${OPENSSL_EXECUTABLE}")
