import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TallivoScanner

// A full-width push button in the given colour, at least 50 high, with 5 above and below.
// Usage: CustomButton { text: "Einloggen"; color: "#00C853"; onPressed: ... }
// With the keyboard focus, Enter, Return and Space press it.
Item {
    id: root
    property string text
    property color color: Colors.inactiveGrey
    // Keys that arrive as a typed line (a keyboard-wedge scanner typing a ticket, then Return)
    // press nothing: the line is dropped up to and including its Return. A bare Enter, Return or
    // Space still presses the button.
    property bool ignoresTypedLines: false
    // What the button started is still on its way: a turning indicator and a label ending in "…"
    // show it. The accessible name stays, and a press still reaches `pressed`: the screen's state,
    // which knows what is on its way, sends nothing for it.
    property bool busy: false
    readonly property alias button: button
    signal pressed()

    function takeFocus() {
        button.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitWidth: Math.max(button.implicitWidth, 100)
    implicitHeight: button.implicitHeight + 10

    Accessible.ignored: true

    Button {
        id: button
        anchors.fill: parent
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        implicitHeight: Math.max(50, implicitContentHeight + topPadding + bottomPadding)
        text: root.text
        font.pixelSize: 18
        font.capitalization: Font.MixedCase
        focusPolicy: Qt.StrongFocus
        property bool inTypedLine: false

        onActiveFocusChanged: inTypedLine = false

        Keys.priority: Keys.BeforeItem
        Keys.onPressed: (event) => {
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            if (root.ignoresTypedLines) {
                const typed = event.text.length > 0 && event.text.charCodeAt(0) > 32
                if (typed) {
                    button.inTypedLine = true
                    event.accepted = true
                    return
                }
                if (button.inTypedLine && (enter || event.key === Qt.Key_Space)) {
                    if (enter)
                        button.inTypedLine = false
                    event.accepted = true
                    return
                }
            }
            if (enter) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    root.pressed()
            }
        }

        Accessible.role: Accessible.Button
        Accessible.name: root.text
        Accessible.description: root.busy ? "Wird gesendet …" : ""
        Accessible.onPressAction: root.pressed()

        contentItem: Label {
            text: root.busy ? button.text + " …" : button.text
            // Clear of the indicator (a half-width button has no room to spare on both sides).
            leftPadding: root.busy ? busyIndicator.width + 4 : 0
            font: button.font
            color: Colors.textOn(root.color)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            // Shrinks a label that does not fit a narrow window (two buttons side by side at
            // 320) before it elides it.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            elide: Text.ElideRight
        }

        BusyIndicator {
            id: busyIndicator
            objectName: "busyIndicator"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height - 12
            width: height
            visible: root.busy
            running: root.busy
            Material.accent: Colors.textOn(root.color)
        }

        background: Rectangle {
            radius: 20
            color: button.down ? Qt.darker(root.color, 1.15) : root.color
            border.width: button.visualFocus ? 2 : 0
            border.color: Qt.darker(root.color, 1.4)
        }

        onClicked: root.pressed()
    }
}
