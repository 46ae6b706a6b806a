import QtQuick
import QtQuick.Controls
import TallivoScanner

ApplicationWindow {
    id: window
    required property AppContext appContext

    title: "Tallivo Scanner"
    width: 420
    height: 820
    visible: true
    font.family: "Roboto Condensed"

    TallivoScanner {
        anchors.fill: parent
        context: window.appContext
    }
}
