# The CHECKIN tab: scan handling, guest list, check-in/out and badge printing.
qt_target_qml_sources(tallivo-app QML_FILES pages/CheckInPage.qml)
