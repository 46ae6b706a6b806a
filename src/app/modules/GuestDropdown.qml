import QtQuick
import QtQuick.Controls
import TallivoScanner

// One row of the guest search results: the name button and, while expanded, the registration's
// persons with the four check-in/out buttons. The row's state reports outcomes to its host.
Column {
    id: root
    required property GuestDropdownState dropdownState

    readonly property color green: "#4CAF50"
    readonly property color red: "#F44336"
    readonly property color lightGrey: "#BDBDBD"

    spacing: 0

    CustomButton {
        objectName: "guestNameButton"
        width: root.width
        text: root.dropdownState.label
        color: root.dropdownState.isExpanded ? root.green : root.lightGrey
        onPressed: root.dropdownState.onSelectPressed()
    }

    Loader {
        width: root.width
        active: root.dropdownState.isExpanded
        visible: active

        sourceComponent: Column {
            spacing: 0

            GuestList {
                width: parent.width
                elements: root.dropdownState.guestListElements
            }

            Item {
                width: 1
                height: 15
            }

            Row {
                width: parent.width
                spacing: 16
                CustomButton {
                    objectName: "checkInSelectedButton"
                    width: (parent.width - parent.spacing) / 2
                    text: "Auswahl Einchecken"
                    color: root.green
                    onPressed: root.dropdownState.onCheckInSelectedPressed()
                }
                CustomButton {
                    objectName: "checkInAllButton"
                    width: (parent.width - parent.spacing) / 2
                    text: "Alle Einchecken"
                    color: root.green
                    onPressed: root.dropdownState.onCheckInAllPressed()
                }
            }
            Row {
                width: parent.width
                spacing: 16
                CustomButton {
                    objectName: "checkOutSelectedButton"
                    width: (parent.width - parent.spacing) / 2
                    text: "Auswahl Auschecken"
                    color: root.red
                    onPressed: root.dropdownState.onCheckOutSelectedPressed()
                }
                CustomButton {
                    objectName: "checkOutAllButton"
                    width: (parent.width - parent.spacing) / 2
                    text: "Alle Auschecken"
                    color: root.red
                    onPressed: root.dropdownState.onCheckOutAllPressed()
                }
            }
        }
    }
}
