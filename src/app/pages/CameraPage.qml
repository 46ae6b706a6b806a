import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TallivoScanner

// Scans a ticket with the camera, pushed over the whole application from the CHECKIN tab. The
// first code read is handed to the tab through `scanned`; closing without one sends
// `closeRequested`. CameraPageState owns the camera and the reading; this file only shows them.
Page {
    id: root
    objectName: "cameraPage"
    // Its media plug-in gives the camera; the tab that opens the page hands it on.
    property AppContext context: null
    readonly property alias cameraState: cameraState
    signal scanned(string text)
    signal closeRequested()

    title: "Ticket scannen"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    function close() {
        cameraState.stop()
        root.closeRequested()
    }

    CameraPageState {
        id: cameraState
        context: root.context
        videoOutput: viewfinder.item
        onScanned: (text) => {
            cameraState.stop()
            root.scanned(text)
        }
    }

    Component.onCompleted: {
        cameraState.start()
        closeButton.forceActiveFocus()
    }

    // Escape, or the system's back key, leaves the page as the close button does.
    Shortcut {
        sequences: [StandardKey.Cancel, StandardKey.Back]
        enabled: root.visible && root.StackView.status !== StackView.Deactivating
        onActivated: root.close()
    }

    background: Rectangle { color: "black" }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 0

            ToolButton {
                id: closeButton
                objectName: "cameraCloseButton"
                icon.source: "qrc:/icons/close.svg"
                icon.color: "white"
                Accessible.name: "Schließen"
                onClicked: root.close()
            }
            Label {
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                font.family: "Roboto Slab"
                font.pixelSize: 20
                color: "white"
                Accessible.role: Accessible.Heading
            }
            ToolButton {
                objectName: "torchButton"
                visible: cameraState.hasTorch
                checkable: true
                checked: cameraState.torchOn
                icon.source: "qrc:/icons/flashlight_on.svg"
                icon.color: "white"
                Accessible.name: "Taschenlampe"
                onToggled: cameraState.torchOn = checked
            }
        }
    }

    Loader {
        id: viewfinder
        anchors.fill: parent
        source: Qt.resolvedUrl("../camera/CameraViewfinder.qml")
    }

    readonly property bool showsMessage: cameraState.message !== ""

    // The target frame: where the ticket's code belongs.
    Rectangle {
        id: targetFrame
        objectName: "targetFrame"
        visible: !root.showsMessage
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -hint.height / 2
        width: Math.max(0, Math.min(parent.width - 60, parent.height - hint.height - 120, 420))
        height: width
        radius: 16
        color: "transparent"
        border.color: "white"
        border.width: 3
    }

    Label {
        id: hint
        objectName: "cameraHint"
        visible: !root.showsMessage
        anchors.top: targetFrame.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 30, 420)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 16
        text: "Code des Tickets in den Rahmen halten"
    }

    Label {
        objectName: "cameraMessage"
        visible: root.showsMessage
        anchors.centerIn: parent
        width: Math.min(parent.width - 30, 420)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 18
        text: cameraState.message
    }

    ComboBox {
        objectName: "cameraChoice"
        visible: cameraState.cameraNames.length > 1
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 15
        width: Math.min(parent.width - 30, 420)
        model: cameraState.cameraNames
        currentIndex: cameraState.cameraIndex
        Accessible.name: "Kamera"
        onActivated: (index) => cameraState.cameraIndex = index
    }
}
