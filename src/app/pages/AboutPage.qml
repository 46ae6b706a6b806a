import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import TallivoScanner

// The "APP INFOS" tab, also pushed over the whole application from the login screen (then with a
// back button in its title bar). Opens the maker's app information page in the browser.
Page {
    id: root
    required property AppContext context
    // The navigator this page was pushed onto; null as a tab.
    property StackView navigator: null

    function reset() {}

    AboutPageState {
        id: aboutState
        context: root.context
    }

    // Pushed over the application, Escape or the system's back key leaves it as the back button
    // does.
    Shortcut {
        sequences: [StandardKey.Cancel, StandardKey.Back]
        enabled: root.navigator !== null && root.visible
                 && root.StackView.status === StackView.Active
        onActivated: root.navigator.pop()
    }

    header: ToolBar {
        ToolButton {
            id: back
            visible: root.navigator !== null
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/icons/arrow_back.svg"
            icon.color: Colors.textOn(Colors.brandGreen)
            Accessible.name: "Back"
            onClicked: root.navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "App Info"
            font.family: "Roboto Slab"
            font.pixelSize: 20
            color: Colors.textOn(Colors.brandGreen)
            Accessible.role: Accessible.Heading
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 15

        CustomButton {
            Layout.fillWidth: true
            text: "Zum Impressum"
            color: Colors.brandGreen
            onPressed: aboutState.startLaunchAppInfo()
        }
        // Which build this is, for the venue's IT and for reports of a fault.
        Label {
            objectName: "versionLabel"
            Layout.topMargin: 8
            visible: Qt.application.version !== ""
            text: "Version " + Qt.application.version
            color: Colors.secondaryText
        }
    }
}
