import QtQuick
import QtQuick.Controls
import TallivoScanner

// Tab page of the main menu. MenuPage sets the three shared parts below.
Item {
    id: root
    required property AppContext context
    required property AuthCheckState authCheck
    required property SnackbarManagerState snackbarManager

    // Called by the tab container when this tab is tapped while it is shown; changes nothing.
    function reset() {}

    Label {
        anchors.centerIn: parent
        text: "Noch nicht verfügbar"
    }
}
