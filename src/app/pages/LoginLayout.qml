import QtQuick
import TallivoScanner

// The login screen's frame: a green backdrop over the whole screen and, 50 below the top, a white
// panel with rounded top corners casting a soft shadow upward. The content goes into the panel.
Item {
    id: root
    default property alias content: panel.data
    readonly property alias panel: panel

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(Colors.brandGreen.r, Colors.brandGreen.g, Colors.brandGreen.b, 211 / 255)
    }

    // Shadow: black at 12 %, 10 above the panel, blurred over 20.
    Rectangle {
        x: 0
        width: parent.width
        y: panel.y - 20
        height: 44
        radius: 24
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.45; color: Qt.rgba(0, 0, 0, 0.12) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.12) }
        }
    }

    Rectangle {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 50
        // Reaches past the bottom edge so that only the top corners show as rounded.
        height: parent.height - 50 + radius
        radius: 24
        color: "white"
    }
}
