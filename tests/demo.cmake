# The reference event server, exercised over real TLS.
tallivo_add_test(tst_demo_server
    SOURCES demo/tst_demo_server.cpp
    LIBS tallivo-demo Qt6::Network Qt6::Gui nlohmann_json::nlohmann_json)
