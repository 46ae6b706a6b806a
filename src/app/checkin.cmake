# The CHECKIN tab: scan handling, guest list, check-in/out and badge printing.
target_sources(tallivo-app PRIVATE
    modules/guest_list_model.h modules/guest_list_model.cpp
    pages/badge_printer.h pages/badge_printer.cpp
    pages/check_in_page_state.h pages/check_in_page_state.cpp
    pages/check_in_orders.h pages/check_in_orders.cpp
    modules/repeat_guard.h modules/repeat_guard.cpp)
qt_target_qml_sources(tallivo-app QML_FILES
    modules/GuestList.qml
    pages/CheckInPage.qml)
# The sound and the tint of a result, shared with the SEARCH tab.
include(feedback.cmake)
