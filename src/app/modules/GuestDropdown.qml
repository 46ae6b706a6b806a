import QtQuick
import QtQuick.Controls
import TallivoScanner

// One row of the guest search results: the name button and, while expanded, the registration's
// persons with the four check-in/out buttons. The row's state reports outcomes to its host.
// While a check-in/out of the guest is on its way, the button that sent it shows an indicator,
// the other three are faded (no press sends anything), and a line says what the row waits for.
Column {
    id: root
    required property GuestDropdownState dropdownState

    readonly property color green: Colors.checkInGreen
    readonly property color red: Colors.checkOutRed
    readonly property color lightGrey: Colors.inactiveGrey
    readonly property bool pending: dropdownState.isPending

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
                    busy: root.dropdownState.pendingAction === GuestDropdownState.CheckInSelected
                    opacity: root.pending && !busy ? 0.5 : 1
                    width: (parent.width - parent.spacing) / 2
                    text: "Auswahl Einchecken"
                    color: root.green
                    onPressed: root.dropdownState.onCheckInSelectedPressed()
                }
                CustomButton {
                    objectName: "checkInAllButton"
                    busy: root.dropdownState.pendingAction === GuestDropdownState.CheckInAll
                    opacity: root.pending && !busy ? 0.5 : 1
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
                    busy: root.dropdownState.pendingAction === GuestDropdownState.CheckOutSelected
                    opacity: root.pending && !busy ? 0.5 : 1
                    width: (parent.width - parent.spacing) / 2
                    text: "Auswahl Auschecken"
                    color: root.red
                    onPressed: root.dropdownState.onCheckOutSelectedPressed()
                }
                CustomButton {
                    objectName: "checkOutAllButton"
                    busy: root.dropdownState.pendingAction === GuestDropdownState.CheckOutAll
                    opacity: root.pending && !busy ? 0.5 : 1
                    width: (parent.width - parent.spacing) / 2
                    text: "Alle Auschecken"
                    color: root.red
                    onPressed: root.dropdownState.onCheckOutAllPressed()
                }
            }
        }
    }

    Label {
        objectName: "pendingLabel"
        visible: root.pending
        width: root.width
        topPadding: 6
        bottomPadding: 6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.dropdownState.pendingText
    }
}
