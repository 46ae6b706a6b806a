import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A full-width push button in the given colour, at least 50 high, with 5 above and below.
// Usage: CustomButton { text: "Einloggen"; color: "#00C853"; onPressed: ... }
Item {
    id: root
    property string text
    property color color: "#BDBDBD"
    readonly property alias button: button
    signal pressed()

    implicitWidth: Math.max(button.implicitWidth, 100)
    implicitHeight: button.implicitHeight + 10
    Layout.fillWidth: true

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

        Accessible.role: Accessible.Button
        Accessible.name: root.text
        Accessible.onPressAction: root.pressed()

        contentItem: Label {
            text: button.text
            font: button.font
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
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
