# What the program holds back until its first frame is drawn.
tallivo_add_test(tst_deferred_credential_store SOURCES tst_deferred_credential_store.cpp
    LIBS tallivo-app QCoro6::Core)
target_include_directories(tst_deferred_credential_store PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/support)
tallivo_add_test(tst_allocator SOURCES tst_allocator.cpp)
target_include_directories(tst_allocator PRIVATE ${PROJECT_SOURCE_DIR}/src/app)
