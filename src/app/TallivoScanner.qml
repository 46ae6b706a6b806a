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

    // The menu with its five tabs is not named here, so that the login screen does not wait for
    // their compilation: it is compiled in the background once the login screen is drawn.
    readonly property url menuPageUrl: Qt.resolvedUrl("pages/MenuPage.qml")

    // The menu's component while it compiles in the background; handed to the gate once ready.
    property Component pendingMenuPage: null

    // PreferSynchronous waits for a background compilation already under way.
    function takeMenuPage(mode) {
        if (gate.menuPage)
            return
        if (!root.pendingMenuPage || mode === Component.PreferSynchronous) {
            const overtaken = root.pendingMenuPage
            root.pendingMenuPage = Qt.createComponent(root.menuPageUrl, mode, root)
            if (overtaken)
                overtaken.destroy()
        }
        if (root.pendingMenuPage.status !== Component.Loading)
            gate.menuPage = root.pendingMenuPage
    }

    // Lasting, unlike a banner: as long as the keychain cannot be used, the sign-in is not kept.
    Label {
        id: memoryOnlyNotice
        objectName: "memoryOnlyNotice"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: root.context && root.context.credentialsInMemoryOnly
        height: visible ? implicitHeight : 0
        padding: 8
        wrapMode: Text.Wrap
        color: Colors.textOn(Colors.alertRed)
        background: Rectangle { color: Colors.alertRed }
        text: "Der Schlüsselbund des Systems ist nicht erreichbar: Die Anmeldung gilt nur, "
              + "solange die App läuft, und wird beim Schließen nicht gespeichert."
    }

    StackView {
        id: navigator
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: memoryOnlyNotice.bottom
        anchors.bottom: parent.bottom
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
            loginPage: Component { LoginPage {} }
        }
    }

    // Every screen reaches the session holder, the banner host and the navigator through the
    // context.
    Binding {
        target: root.context
        property: "sessionHolder"
        value: gate.authCheckState
    }
    Binding {
        target: root.context
        property: "banners"
        value: host.snackbarManagerState
    }
    Binding {
        target: root.context
        property: "navigator"
        value: navigator
    }

    Connections {
        target: gate.authCheckState
        // A session opened before the menu was compiled: the gate has just dropped the login
        // screen and waits for the menu, so it is needed now.
        function onSessionChanged() {
            if (gate.authCheckState.loggedIn)
                root.takeMenuPage(Component.PreferSynchronous)
        }
    }

    Connections {
        target: root.pendingMenuPage
        function onStatusChanged() {
            if (!gate.menuPage && root.pendingMenuPage.status !== Component.Loading)
                gate.menuPage = root.pendingMenuPage
        }
    }

    Connections {
        target: root.Window.window
        enabled: !gate.menuPage
        function onFrameSwapped() {
            root.takeMenuPage(Component.Asynchronous)
        }
    }
}
