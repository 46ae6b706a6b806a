import QtQuick
import QtQuick.Controls
import TallivoScanner

// The persons of one registration, one row each with a check box. A tick changes only the row's
// isSelected in the host's model; the host's buttons read it.
Column {
    id: root
    required property GuestListModel elements

    spacing: 0
    Accessible.role: Accessible.List
    Accessible.name: "Gästeliste"

    // Gives the first row's check box the keyboard focus; false when there is no row.
    function focusFirstRow() {
        const first = rows.count > 0 ? rows.itemAt(0) : null
        if (!first)
            return false
        first.focusCheckBox()
        return true
    }

    Repeater {
        id: rows
        // Rows are made only while the list can be seen: a scan that checks a single guest in at
        // once fills the list without showing it, and making rows for it would delay the result.
        model: root.visible ? root.elements : null

        delegate: Item {
            id: row
            required property int index
            required property string title
            required property string subtitle
            required property bool isSelected

            width: root.width
            implicitHeight: Math.max(box.implicitHeight, texts.implicitHeight) + 8

            function focusCheckBox() {
                box.forceActiveFocus(Qt.TabFocusReason)
            }

            CheckBox {
                id: box
                objectName: "guestRowCheckBox" + row.index
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                checked: row.isSelected
                onToggled: root.elements.setSelected(row.index, checked)
                Accessible.name: row.title
            }

            Column {
                id: texts
                anchors.left: box.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    width: parent.width
                    text: row.title
                    font.pixelSize: 16
                    wrapMode: Text.Wrap
                }
                Label {
                    width: parent.width
                    text: row.subtitle
                    font.pixelSize: 14
                    opacity: 0.6
                }

                TapHandler {
                    onTapped: root.elements.setSelected(row.index, !row.isSelected)
                }
            }
        }
    }
}
