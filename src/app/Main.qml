import QtQuick
import QtQuick.Controls
import TallivoScanner

ApplicationWindow {
    id: window
    required property AppContext appContext

    title: "Tallivo Scanner"
    // Within the screen's free area: a laptop of 768 lines has no room for the whole height, and
    // without a window manager nothing would move the tab bar back into view.
    width: Screen.desktopAvailableWidth > 0 ? Math.min(420, Screen.desktopAvailableWidth) : 420
    height: Screen.desktopAvailableHeight > 0 ? Math.min(820, Screen.desktopAvailableHeight) : 820
    visible: true
    font.family: "Roboto Condensed"

    TallivoScanner {
        anchors.fill: parent
        context: window.appContext
    }
}
