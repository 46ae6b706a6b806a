# The SEARCH and SETTINGS tabs' states against the demo server.
tallivo_add_test(tst_search_page_state
    SOURCES tst_search_page_state.cpp search_fixture.h
    LIBS tallivo-app tallivo-demo tallivo-record-reference)
tallivo_add_test(tst_settings_page_state
    SOURCES tst_settings_page_state.cpp search_fixture.h
    LIBS tallivo-app tallivo-demo)
