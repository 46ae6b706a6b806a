import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import TallivoScanner

// The CHECKIN tab: the scan field, then the view that CheckInPageState selects. The state owns
// every rule; this file only binds and forwards.
Item {
    id: root
    required property AppContext context
    required property AuthCheckState authCheck
    required property SnackbarManagerState snackbarManager

    readonly property CheckInPageState state: pageState

    // Called by the tab container when this tab is tapped while it is shown; changes nothing.
    function reset() {}

    property bool shownOnce: false
    function focusOnFirstShow() {
        if (shownOnce || !visible)
            return
        shownOnce = true
        scanField.forceFieldFocus()
    }
    onVisibleChanged: focusOnFirstShow()
    Component.onCompleted: focusOnFirstShow()

    readonly property color green: "#4CAF50"
    readonly property color red: "#F44336"
    readonly property color blue: "#2196F3"
    readonly property color grey: "#9E9E9E"

    CheckInPageState {
        id: pageState
        context: root.context
        authCheck: root.authCheck
        snackbarManager: root.snackbarManager
        onFocusScanFieldRequested: scanField.forceFieldFocus()
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 30
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            objectName: "pageColumn"
            x: 15
            y: 15
            width: flickable.width - 30
            spacing: 0

            SexyTextField {
                id: scanField
                objectName: "scanField"
                Layout.fillWidth: true
                label: "Scanner Input"
                isPassword: false
                autofocus: true
                opacity: pageState.showsError ? 0 : 1
                text: pageState.scanText
                onTextEdited: pageState.scanText = scanField.text
                onSubmitted: (text) => pageState.submitScan(text)
            }

            ColumnLayout {
                objectName: "guestListView"
                visible: pageState.showsGuestInfo
                Layout.fillWidth: true
                spacing: 0

                GuestList {
                    objectName: "guestList"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    elements: pageState.guestList
                }
                CustomButton {
                    objectName: "checkInButton"
                    text: "Einchecken"
                    color: root.green
                    onPressed: pageState.onCheckInPressed()
                }
                CustomButton {
                    objectName: "checkOutButton"
                    text: "Auschecken"
                    color: root.red
                    onPressed: pageState.onCheckOutPressed()
                }
                CustomButton {
                    objectName: "checkInAllButton"
                    text: "Alle Einchecken"
                    color: root.green
                    onPressed: pageState.onCheckInAllPressed()
                }
                CustomButton {
                    objectName: "checkOutAllButton"
                    text: "Alle Auschecken"
                    color: root.red
                    onPressed: pageState.onCheckOutAllPressed()
                }
            }

            Label {
                objectName: "processingLabel"
                visible: pageState.isProcessing
                Layout.topMargin: 8
                text: "Processing..."
            }

            ColumnLayout {
                objectName: "successView"
                visible: pageState.showsSuccess
                Layout.fillWidth: true
                spacing: 16

                IconImage {
                    Layout.alignment: Qt.AlignHCenter
                    source: "qrc:/icons/check_circle_round.svg"
                    sourceSize.height: 200
                    sourceSize.width: 200
                    color: root.green
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Erfolg"
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Erfolg!"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                CustomButton {
                    objectName: "printButton"
                    visible: pageState.labelPath !== ""
                    text: "Namenschild drucken"
                    color: root.blue
                    onPressed: pageState.onPrintLabelButtonPressed()
                }
            }

            ColumnLayout {
                objectName: "failureView"
                visible: pageState.showsError
                Layout.fillWidth: true
                spacing: 0

                IconImage {
                    Layout.alignment: Qt.AlignHCenter
                    source: "qrc:/icons/cancel_round.svg"
                    sourceSize.height: 200
                    sourceSize.width: 200
                    color: root.red
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Fehler"
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    text: "Fehler!"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "errorMessageLabel"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: pageState.errorMessage
                }
                CustomButton {
                    objectName: "backToGuestListButton"
                    visible: pageState.hasGuestRows
                    text: "Zur Gästeliste"
                    color: root.red
                    onPressed: pageState.onShowTicketDetailsPressed()
                }
                CustomButton {
                    objectName: "nextGuestButton"
                    text: "Nächsten Gast scannen"
                    color: root.grey
                    onPressed: pageState.onResetButtonPressed()
                }
            }

            readonly property bool showsNotes: pageState.showsGuestInfo || pageState.showsSuccess
                                               || pageState.showsError
            Label {
                objectName: "eventNoteLabel"
                visible: column.showsNotes && pageState.eventInternalNote !== ""
                Layout.fillWidth: true
                Layout.topMargin: 8
                wrapMode: Text.Wrap
                text: "Interne Checkin Notiz: " + pageState.eventInternalNote
            }
            Label {
                objectName: "guestNoteLabel"
                visible: column.showsNotes && pageState.internalNote !== ""
                Layout.fillWidth: true
                Layout.topMargin: 8
                wrapMode: Text.Wrap
                text: "Interne Notiz aus den Stammdaten: " + pageState.internalNote
            }
        }
    }
}
