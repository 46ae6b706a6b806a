import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TallivoScanner

// The "ACCOUNT" tab: log-out, without a question and without a request.
Page {
    id: root
    required property AppContext context

    function reset() {}

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: "Account"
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
            text: "Ausloggen"
            color: Colors.checkOutRed
            onPressed: root.context.sessionHolder.startClearAuthTokenFromLocalStorage()
        }
    }
}
