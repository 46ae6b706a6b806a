# The SEARCH and SETTINGS tabs.
target_sources(tallivo-app PRIVATE
    modules/custom_select_state.h modules/custom_select_state.cpp
    modules/guest_dropdown_state.h modules/guest_dropdown_state.cpp
    modules/pending_check_ins.h
    pages/guest_results_model.h pages/guest_results_model.cpp
    pages/search_page_state.h pages/search_page_state.cpp
    pages/settings_page_state.h pages/settings_page_state.cpp)
qt_target_qml_sources(tallivo-app QML_FILES
    modules/CustomSelect.qml
    modules/GuestDropdown.qml
    pages/SearchPage.qml
    pages/SettingsPage.qml)
