# The application shell: start-up parts, session gate, banners, tabbed menu, sign-in, account and
# app information, the shared form controls, fonts and icons.
target_sources(tallivo-app PRIVATE
    allocator.h resources.h resources.cpp
    modules/auth_check.h modules/auth_check.cpp
    modules/snackbar_manager.h modules/snackbar_manager.cpp
    modules/scoped_lookup.h modules/fault_texts.h modules/fault_texts.cpp
    modules/action_sequence.h modules/view_notifier.h modules/view_notifier.cpp modules/guest_rows.h modules/guest_rows.cpp
    pages/login_page_state.h pages/login_page_state.cpp
    pages/about_page_state.h pages/about_page_state.cpp
    platform/deferred_credential_store.h platform/deferred_credential_store.cpp
    platform/desktop_url_opener.h platform/desktop_url_opener.cpp
    platform/desktop_screen_orientation.h platform/desktop_screen_orientation.cpp)

# One set of colours for every screen.
set_source_files_properties(modules/Colors.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(tallivo-app QML_FILES
    TallivoScanner.qml
    modules/Colors.qml
    modules/SnackbarLayer.qml
    modules/Banner.qml
    modules/CustomMultiPageView.qml
    modules/CustomButton.qml
    modules/SexyTextField.qml
    modules/CustomBottomModal.qml
    modules/FieldContextMenu.qml
    modules/FocusInView.qml
    pages/LoginPage.qml
    pages/LoginLayout.qml
    pages/DomainSheet.qml
    pages/MenuPage.qml
    pages/AccountPage.qml
    pages/AboutPage.qml)

# The window's icon (docks and task switchers), the same as the desktop entry's.
qt_add_resources(tallivo-app "tallivo_app_icon" PREFIX "/" BASE ${PROJECT_SOURCE_DIR}/packaging
    FILES ${PROJECT_SOURCE_DIR}/packaging/de.tallivo.scanner.svg)

# Material style for the whole module; only read from the resource root.
qt_add_resources(tallivo-app "tallivo_style" PREFIX "/" FILES qtquickcontrols2.conf)

qt_add_resources(tallivo-app "tallivo_icons" PREFIX "/icons" BASE resources/icons FILES
    resources/icons/qr_code.svg
    resources/icons/search_outlined.svg
    resources/icons/person.svg
    resources/icons/person_2_sharp.svg
    resources/icons/info_outline.svg
    resources/icons/dns_outlined.svg
    resources/icons/check_circle_round.svg
    resources/icons/cancel_round.svg
    resources/icons/arrow_back.svg)

# Fonts come from Debian's fonts-roboto-unhinted and fonts-roboto-slab and are bundled into the
# binary at build time, so nothing is fetched at run time.
set(_tallivo_font_files
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Medium.ttf
    /usr/share/fonts/opentype/roboto/slab/RobotoSlab-Regular.otf)
set(_tallivo_font_copies)
foreach(_font IN LISTS _tallivo_font_files)
    if(NOT EXISTS ${_font})
        message(FATAL_ERROR "Missing ${_font}: install fonts-roboto-unhinted and fonts-roboto-slab")
    endif()
    get_filename_component(_name ${_font} NAME)
    configure_file(${_font} ${CMAKE_CURRENT_BINARY_DIR}/fonts/${_name} COPYONLY)
    list(APPEND _tallivo_font_copies ${CMAKE_CURRENT_BINARY_DIR}/fonts/${_name})
endforeach()
configure_file(/usr/share/doc/fonts-roboto-unhinted/copyright
    ${CMAKE_CURRENT_BINARY_DIR}/fonts/COPYRIGHT-roboto COPYONLY)
configure_file(/usr/share/doc/fonts-roboto-slab/copyright
    ${CMAKE_CURRENT_BINARY_DIR}/fonts/COPYRIGHT-roboto-slab COPYONLY)
qt_add_resources(tallivo-app "tallivo_fonts" PREFIX "/fonts" BASE ${CMAKE_CURRENT_BINARY_DIR}/fonts
    FILES ${_tallivo_font_copies}
        ${CMAKE_CURRENT_BINARY_DIR}/fonts/COPYRIGHT-roboto
        ${CMAKE_CURRENT_BINARY_DIR}/fonts/COPYRIGHT-roboto-slab)
target_link_libraries(tallivo-app PUBLIC Qt6::Svg)
