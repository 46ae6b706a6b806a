# The SEARCH and SETTINGS tabs.
qt_target_qml_sources(tallivo-app QML_FILES pages/SearchPage.qml pages/SettingsPage.qml)
