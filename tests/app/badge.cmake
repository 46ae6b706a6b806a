# Name badge printing from both tabs through the real print dialog service.
tallivo_add_test(tst_badge_printer
    SOURCES tst_badge_printer.cpp checkin_fixture.h search_fixture.h
    LIBS tallivo-app tallivo-demo Qt6::Widgets Qt6::PrintSupport Qt6::Pdf)
