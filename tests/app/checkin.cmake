# The CHECKIN tab's state against the demo server, its guest list model, and the print dialog.
tallivo_add_test(tst_check_in_page
    SOURCES tst_check_in_page.cpp checkin_fixture.h
    LIBS tallivo-app tallivo-demo nlohmann_json::nlohmann_json)
tallivo_add_test(tst_guest_list_model SOURCES tst_guest_list_model.cpp LIBS tallivo-app)
tallivo_add_test(tst_desktop_print_service
    SOURCES tst_desktop_print_service.cpp LIBS tallivo-app Qt6::Widgets Qt6::PrintSupport Qt6::Pdf)
# The result sounds as the program plays them.
tallivo_add_test(tst_result_feedback SOURCES tst_result_feedback.cpp LIBS tallivo-app)
