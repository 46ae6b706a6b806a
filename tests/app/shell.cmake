# The session holder and the other shell states against the in-process demo server.
tallivo_add_test(tst_session SOURCES tst_session.cpp
    LIBS tallivo-app tallivo-demo QCoro6::Core)
tallivo_add_test(tst_session_secrets SOURCES tst_session_secrets.cpp
    LIBS tallivo-app tallivo-demo QCoro6::Core)
tallivo_add_test(tst_login_page_state SOURCES tst_login_page_state.cpp
    LIBS tallivo-app tallivo-demo QCoro6::Core)
target_include_directories(tst_session PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_include_directories(tst_session_secrets PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_include_directories(tst_login_page_state PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
