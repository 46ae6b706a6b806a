import QtQuick
import QtQuick.Controls
import TallivoScanner

// The login screen's environment sheet: one button per environment, the stored one in green.
// The login screen makes it at its first opening, with itself as the parent, whose width it
// takes. Its own file, so that the login screen does not compile a drawer before it is needed.
Drawer {
    id: sheet
    required property LoginPageState loginState

    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: sheetBody.height
    modal: true
    dragMargin: 0
    padding: 0

    background: Rectangle {
        color: "white"
        radius: 24
        // Only the top corners are seen rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: "white"
        }
    }

    CustomBottomModal {
        id: sheetBody
        width: parent.width
        Accessible.role: Accessible.Dialog
        Accessible.name: "Server-Umgebung"

        Repeater {
            model: sheet.loginState.domainButtons

            CustomButton {
                required property var modelData
                text: modelData.name
                color: modelData.highlighted ? Colors.brandGreen : Colors.inactiveGrey
                onPressed: {
                    sheet.close()
                    sheet.loginState.startChooseDomain(modelData.name)
                }
            }
        }
    }
}
