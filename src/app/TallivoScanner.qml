import QtQuick
import QtQuick.Controls
import TallivoScanner

// The root of the application: the navigator for pages pushed over everything, the banner host,
// and the gate that shows the login screen or the main menu. Made once; never rebuilt in another
// shape.
Item {
    id: root
    required property AppContext context
    readonly property alias navigator: navigator
    readonly property alias gate: gate
    readonly property alias banners: banners

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: host
    }

    SnackbarManager {
        id: host

        SnackbarLayer {
            id: banners
            manager: host.snackbarManagerState
        }

        AuthCheck {
            id: gate
            anchors.fill: parent
            authCheckState.context: root.context
            authCheckState.snackbarManager: host.snackbarManagerState
            loginPage: Component { LoginPage {} }
            menuPage: Component { MenuPage {} }
        }
    }
}
