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

    readonly property CheckInPageState state: pageState

    // Called by the tab container when this tab is tapped while it is shown; changes nothing.
    function reset() {}

    // A wedge scanner types without a click first, so whenever this tab comes up (the menu at
    // start or after a login, a return to the tab) the keys go to the scan field, or to the
    // failure view that must be acknowledged first. Deferred by one turn of the event loop: the
    // page is built before the tab container adopts it, and that move drops a focus taken
    // earlier. A tab left meanwhile keeps its own focus.
    onVisibleChanged: if (visible) focusWhenShown.restart()
    Component.onCompleted: focusWhenShown.restart()
    Timer {
        id: focusWhenShown
        interval: 0
        onTriggered: {
            // Keys that arrived before this turn stay where they went.
            if (!root.visible || !root.enabled || scanField.fieldFocused)
                return
            if (pageState.showsError)
                root.focusButton(nextGuestButton)
            else
                root.focusScanField()
        }
    }

    // A wedge scanner types its ticket wherever the focus is. A printable key that no control of
    // this tab took (the focus on a row or a button of the guest list, or on the camera button)
    // goes to the scan field, and the focus with it, so that the rest of the line and its Return
    // follow: the ticket is looked up, instead of its Return pressing a button for the guest
    // before. The failure view's buttons keep such keys: a failure is acknowledged first.
    Keys.onPressed: (event) => {
        if (pageState.showsError || scanField.fieldFocused || event.text.length === 0
                || event.text.charCodeAt(0) <= 32 || event.text.charCodeAt(0) === 127
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return
        root.focusScanField()
        scanField.typeText(event.text)
        event.accepted = true
    }

    readonly property color green: Colors.checkInGreen
    readonly property color red: Colors.checkOutRed
    readonly property color blue: Colors.printBlue
    readonly property color grey: Colors.neutralGrey

    // The views' columns are placed as soon as the state changed, not while the next frame is
    // prepared: a column that changes its size then asks for a second frame that shows nothing
    // new. Inner columns first, so that the page column sees their new heights.
    Connections {
        target: pageState
        function onViewChanged() {
            if (guestListView.visible) {
                guestList.forceLayout()
                guestListView.forceLayout()
            }
            successView.forceLayout()
            failureView.forceLayout()
            column.forceLayout()
        }
    }

    CheckInPageState {
        id: pageState
        context: root.context
        // The failure view must be acknowledged before the next scan, so it takes the focus
        // itself: Enter or Space presses "Nächsten Gast scannen", and nothing typed meanwhile
        // collects in the hidden scan field.
        onFocusScanFieldRequested: {
            if (pageState.showsError)
                root.focusButton(nextGuestButton)
            else
                root.focusScanField()
        }
    }

    // The camera page, pushed over the whole application while it is open.
    property Item cameraPage: null
    property StackView cameraNavigator: null

    // The camera page's file is compiled at its first opening, not with this tab.
    function openCameraPage() {
        const navigator = root.context ? root.context.navigator : null
        if (!navigator || root.cameraPage)
            return
        const page = navigator.push(Qt.resolvedUrl("CameraPage.qml"), {context: root.context})
        if (!page)
            return
        page.scanned.connect(root.cameraScanned)
        page.closeRequested.connect(root.cameraClosed)
        root.cameraNavigator = navigator
        root.cameraPage = page
    }

    function cameraScanned(text) {
        root.closeCameraPage(text)
    }

    function cameraClosed() {
        root.closeCameraPage("")
    }

    // A code read by the camera goes the way of a typed scan and its Enter.
    function closeCameraPage(text) {
        const page = root.cameraPage
        root.cameraPage = null
        if (page && root.cameraNavigator && root.cameraNavigator.currentItem === page)
            root.cameraNavigator.pop()
        root.focusScanField()
        if (text !== "" && !pageState.showsError) {
            pageState.scanText = text
            scanField.selectAll()
            pageState.submitScan(text)
        }
    }

    // The menu goes (a log-out) while the camera page is open: the page goes with it. The page
    // is let go of first and its camera stopped: a code read while the page slides out has no tab
    // to go to.
    Component.onDestruction: {
        const page = root.cameraPage
        if (!page)
            return
        page.scanned.disconnect(root.cameraScanned)
        page.closeRequested.disconnect(root.cameraClosed)
        page.cameraState.stop()
        if (root.cameraNavigator && root.cameraNavigator.currentItem === page)
            root.cameraNavigator.pop()
    }

    function focusScanField() {
        scanField.forceFieldFocus()
        // What the field still holds (a guest list view, a registration without visitors) is
        // replaced by the next key, not extended.
        scanField.selectAll()
    }

    // A button that took the focus for the keyboard stays in view while it keeps the focus,
    // also when the view it belongs to is laid out after the focus moved, or the window shrinks.
    property CustomButton keptInView: null

    function focusButton(button) {
        button.takeFocus()
        keptInView = button
        Qt.callLater(root.keepFocusedButtonInView)
    }

    function keepFocusedButtonInView() {
        if (keptInView && keptInView.button.activeFocus)
            ensureVisible(keptInView)
    }

    // Scrolls the page so that the item (in the page column) is in view.
    function ensureVisible(item) {
        focusInView.show(item)
    }

    // Green or red behind the content for a moment after a result.
    ResultTint {
        anchors.fill: parent
        feedback: pageState.feedback
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 30
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        onHeightChanged: root.keepFocusedButtonInView()

        FocusInView {
            id: focusInView
            flickable: flickable
        }

        // Positioners rather than layouts: a scan shows and hides whole views, and a layout
        // would size every item of the page anew at each of those changes.
        Column {
            id: column
            objectName: "pageColumn"
            x: 15
            y: 15
            width: flickable.width - 30
            spacing: 0
            onImplicitHeightChanged: Qt.callLater(root.keepFocusedButtonInView)

            // The camera button beside the field: a ticket read by the camera lands in the field.
            RowLayout {
                width: parent.width
                spacing: 4

                SexyTextField {
                    id: scanField
                    objectName: "scanField"
                    Layout.fillWidth: true
                    label: "Scanner Input"
                    isPassword: false
                    autofocus: true
                    selectsAllOnFocus: true
                    // A ticket is far shorter; a runaway scan stops here instead of keeping the
                    // window busy for minutes.
                    maximumLength: pageState.maxScanLength
                    opacity: pageState.showsError ? 0 : 1
                    // Hidden under the failure view, it takes neither clicks nor keys.
                    enabled: !pageState.showsError
                    text: pageState.scanText
                    onTextEdited: pageState.scanText = scanField.text
                    onSubmitted: (text) => {
                        scanField.selectAll()
                        pageState.submitScan(text)
                    }
                }
                ToolButton {
                    id: cameraButton
                    objectName: "cameraButton"
                    Layout.alignment: Qt.AlignVCenter
                    // Hidden with the field under the failure view.
                    opacity: scanField.opacity
                    enabled: scanField.enabled
                    icon.source: "qrc:/icons/qr_code_scanner.svg"
                    icon.color: Colors.brandGreen
                    Accessible.name: "Mit der Kamera scannen"
                    onClicked: root.openCameraPage()
                }
            }

            Column {
                id: guestListView
                objectName: "guestListView"
                visible: pageState.showsGuestInfo
                width: parent.width
                spacing: 0
                topPadding: 8

                Label {
                    objectName: "listNoticeLabel"
                    visible: pageState.notice !== ""
                    width: parent.width
                    bottomPadding: 8
                    wrapMode: Text.Wrap
                    font.weight: Font.Bold
                    text: pageState.notice
                }
                GuestList {
                    id: guestList
                    objectName: "guestList"
                    width: parent.width
                    bottomPadding: 8
                    elements: pageState.guestList
                }
                CustomButton {
                    objectName: "checkInButton"
                    width: parent.width
                    text: "Einchecken"
                    color: root.green
                    busy: pageState.isSending
                    onPressed: pageState.onCheckInPressed()
                }
                CustomButton {
                    objectName: "checkOutButton"
                    width: parent.width
                    text: "Auschecken"
                    color: root.red
                    busy: pageState.isSending
                    onPressed: pageState.onCheckOutPressed()
                }
                CustomButton {
                    objectName: "checkInAllButton"
                    width: parent.width
                    text: "Alle Einchecken"
                    color: root.green
                    busy: pageState.isSending
                    onPressed: pageState.onCheckInAllPressed()
                }
                CustomButton {
                    objectName: "checkOutAllButton"
                    width: parent.width
                    text: "Alle Auschecken"
                    color: root.red
                    busy: pageState.isSending
                    onPressed: pageState.onCheckOutAllPressed()
                }
            }

            Label {
                objectName: "processingLabel"
                visible: pageState.isProcessing
                topPadding: 8
                text: "Processing..."
            }

            // A request that waits long for its answer: the door may go on with the next ticket.
            Label {
                objectName: "waitingLabel"
                visible: pageState.waitingText !== ""
                width: parent.width
                topPadding: 8
                wrapMode: Text.Wrap
                text: pageState.waitingText
            }

            Column {
                id: successView
                objectName: "successView"
                visible: pageState.showsSuccess
                width: parent.width
                spacing: 16

                ResultIcon {
                    objectName: "successIcon"
                    x: Math.round((parent.width - width) / 2) // whole pixels, as a layout places them
                    iconSource: "qrc:/icons/check_circle_round.svg"
                    color: root.green
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Erfolg"
                }
                Label {
                    x: Math.round((parent.width - width) / 2) // whole pixels, as a layout places them
                    text: "Erfolg!"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "successNoticeLabel"
                    visible: pageState.notice !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: pageState.notice
                }
                CustomButton {
                    objectName: "printButton"
                    width: parent.width
                    visible: pageState.labelPath !== ""
                    text: "Namenschild drucken"
                    color: root.blue
                    onPressed: pageState.onPrintLabelButtonPressed()
                }
            }

            Column {
                id: failureView
                objectName: "failureView"
                visible: pageState.showsError
                width: parent.width
                spacing: 0

                ResultIcon {
                    objectName: "failureIcon"
                    x: Math.round((parent.width - width) / 2) // whole pixels, as a layout places them
                    iconSource: "qrc:/icons/cancel_round.svg"
                    color: root.red
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Fehler"
                }
                Label {
                    x: Math.round((parent.width - width) / 2) // whole pixels, as a layout places them
                    topPadding: 16
                    text: "Fehler!"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "errorMessageLabel"
                    width: parent.width
                    bottomPadding: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: pageState.errorMessage
                }
                CustomButton {
                    objectName: "backToGuestListButton"
                    width: parent.width
                    visible: pageState.hasGuestRows
                    text: "Zur Gästeliste"
                    color: root.red
                    ignoresTypedLines: true
                    onPressed: {
                        pageState.onShowTicketDetailsPressed()
                        // Back at the rows, the next thing to do is to tick them.
                        if (!guestList.focusFirstRow())
                            root.focusScanField()
                    }
                }
                CustomButton {
                    id: nextGuestButton
                    objectName: "nextGuestButton"
                    width: parent.width
                    text: "Nächsten Gast scannen"
                    color: root.grey
                    ignoresTypedLines: true
                    onPressed: pageState.onResetButtonPressed()
                }
            }

            readonly property bool showsNotes: pageState.showsGuestInfo || pageState.showsSuccess
                                               || pageState.showsError
            // A note's text is set only while it is to be shown: each scan clears the notes and
            // the lookup brings them back, and a wrapped text is laid out anew at every change.
            Label {
                id: eventNoteLabel
                objectName: "eventNoteLabel"
                visible: column.showsNotes && pageState.eventInternalNote !== ""
                width: parent.width
                topPadding: 8
                wrapMode: Text.Wrap
                Binding on text {
                    when: eventNoteLabel.visible
                    value: "Interne Checkin Notiz: " + pageState.eventInternalNote
                    restoreMode: Binding.RestoreNone
                }
            }
            Label {
                id: guestNoteLabel
                objectName: "guestNoteLabel"
                visible: column.showsNotes && pageState.internalNote !== ""
                width: parent.width
                topPadding: 8
                wrapMode: Text.Wrap
                Binding on text {
                    when: guestNoteLabel.visible
                    value: "Interne Notiz aus den Stammdaten: " + pageState.internalNote
                    restoreMode: Binding.RestoreNone
                }
            }
        }
    }
}
