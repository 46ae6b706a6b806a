import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import TallivoScanner

// Tab page of the main menu: guest search in the current events. MenuPage sets the three shared
// parts below.
Item {
    id: root
    required property AppContext context

    readonly property color green: Colors.checkInGreen
    readonly property color red: Colors.checkOutRed
    readonly property color blue: Colors.printBlue
    readonly property color grey: Colors.neutralGrey
    readonly property bool showsOutcome: searchState.showsError || searchState.showsSuccess
    // False keeps the view unbuilt (the state works all the same): the menu sets it until the tab
    // is first opened. It does not go back to false.
    property bool shown: true

    // Called by the tab container when this tab is tapped while it is shown; changes nothing.
    function reset() {}

    // A press that brings up the outcome, or goes back to the list, takes away the control that
    // had the focus. Unless the focus is elsewhere (the tab bar), it moves to the first button of
    // the outcome, or back to the search field, so that a user without a mouse can go on.
    onShowsOutcomeChanged: Qt.callLater(root.focusShownView)

    function focusShownView() {
        const window = root.Window.window
        const focused = window ? window.activeFocusItem : null
        if (pageView.item && (!focused || root.isAncestorOrDescendant(focused)))
            pageView.item.focusShownView()
    }

    function isAncestorOrDescendant(item) {
        for (let parent = item; parent; parent = parent.parent) {
            if (parent === root)
                return true
        }
        for (let parent = root.parent; parent; parent = parent.parent) {
            if (parent === item)
                return true
        }
        return false
    }

    SearchPageState {
        id: searchState
        objectName: "searchPageState"
        context: root.context
    }

    Loader {
        id: pageView
        anchors.fill: parent
        active: root.shown

        sourceComponent: Item {
            function focusShownView() {
                if (root.showsOutcome) {
                    if (outcomeArea.item)
                        outcomeArea.item.focusFirstButton()
                } else if (searchArea.item) {
                    searchArea.item.focusSearchField()
                }
            }

            // Green or red behind the content for a moment after a result.
            ResultTint {
                anchors.fill: parent
                feedback: searchState.feedback
            }

            // The search area. Removed while an outcome is shown, so that the event select and the rows
            // are made anew when it returns. The controls are the list's header: the screen scrolls as
            // one, while only the rows in view are built.
            Loader {
                id: searchArea
                anchors.fill: parent
                active: !root.showsOutcome
                visible: active

                sourceComponent: ListView {
                    id: results
                    objectName: "searchResults"
                    clip: true
                    model: searchState.guests
                    reuseItems: false
                    // No current row: the list would hand it the focus at each new result, away
                    // from the search field, to an item that shows no focus.
                    currentIndex: -1
                    keyNavigationEnabled: false
                    bottomMargin: 16
                    Accessible.role: Accessible.List
                    Accessible.name: "Suchergebnisse"

                    header: Column {
                        function focusSearchField() {
                            searchField.forceFieldFocus()
                        }

                        width: ListView.view.width
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 8
                        spacing: 8

                        Loader {
                            objectName: "eventSelectLoader"
                            width: parent.width - 32
                            active: searchState.selectedEventId !== ""
                            visible: active
                            sourceComponent: CustomSelect {
                                objectName: "eventSelect"
                                initialValue: searchState.selectedEventId
                                entries: searchState.eventItems
                                onChanged: value => searchState.onEventSelectionChanged(value)
                            }
                        }

                        SexyTextField {
                            id: searchField
                            objectName: "searchField"
                            width: parent.width - 32
                            label: "Name, E-Mail, Firma, …"
                            isPassword: false
                            autofocus: false
                            text: searchState.searchText
                            onTextEdited: searchState.searchText = text
                            onSubmitted: searchState.onSearchSubmitted()
                        }
                    }

                    function focusSearchField() {
                        if (results.headerItem)
                            results.headerItem.focusSearchField()
                    }

                    delegate: Item {
                        id: rowItem
                        required property GuestDropdownState dropdown
                        width: ListView.view.width
                        implicitHeight: dropdownView.implicitHeight

                        GuestDropdown {
                            id: dropdownView
                            x: 16
                            width: parent.width - 32
                            dropdownState: rowItem.dropdown
                        }
                    }

                    // A search that failed says why it has no results; only a server's answer
                    // without guests is "Keine Gäste gefunden".
                    footer: Item {
                        width: ListView.view.width
                        height: results.count === 0 ? emptyText.implicitHeight + 32 : 0

                        Item {
                            id: emptyText
                            x: 16
                            width: parent.width - 32
                            implicitHeight: searchState.searchFailure === ""
                                            ? noGuests.implicitHeight : searchFailed.implicitHeight
                            anchors.verticalCenter: parent.verticalCenter
                            visible: results.count === 0

                            Label {
                                id: noGuests
                                objectName: "noGuestsLabel"
                                visible: searchState.searchFailure === ""
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "Keine Gäste gefunden"
                            }
                            Label {
                                id: searchFailed
                                objectName: "searchFailureLabel"
                                visible: searchState.searchFailure !== ""
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                color: Colors.alertText
                                text: searchState.searchFailure
                            }
                        }
                    }
                }
            }

            // The outcome views, built while one is shown; should both be set, the error view
            // lies above the success view.
            Loader {
                id: outcomeArea
                anchors.fill: parent
                active: root.showsOutcome
                visible: active

                sourceComponent: Flickable {
                    id: outcomeView
                    contentHeight: outcome.implicitHeight + 32
                    clip: true

                    function focusFirstButton() {
                        const buttons = searchState.showsError ? [errorButton]
                                                               : [printButton, successBackButton]
                        const shown = buttons.find(button => button.visible)
                        if (shown)
                            shown.takeFocus()
                    }

                    FocusInView {
                        flickable: outcomeView
                    }

                    Column {
                        id: outcome
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 16

                        Column {
                            objectName: "errorView"
                            visible: searchState.showsError
                            width: parent.width
                            spacing: 16

                            ResultIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                iconSource: "qrc:/icons/cancel_round.svg"
                                color: root.red
                                Accessible.role: Accessible.Graphic
                                Accessible.name: "Fehler"
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "Fehler!"
                                font.pixelSize: 24
                                font.bold: true
                            }
                            Label {
                                objectName: "errorMessageLabel"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: searchState.errorMessage
                            }
                            CustomButton {
                                id: errorButton
                                objectName: searchState.eventItems.length > 0 ? "errorBackButton" : "reloadEventsButton"
                                width: parent.width
                                text: searchState.eventItems.length > 0 ? "Zur Gästeliste" : "Erneut versuchen"
                                color: root.grey
                                onPressed: {
                                    if (searchState.eventItems.length > 0)
                                        searchState.onResetButtonPressed()
                                    else
                                        searchState.onReloadEventsButtonPressed()
                                }
                            }
                        }

                        Column {
                            objectName: "successView"
                            visible: searchState.showsSuccess
                            width: parent.width
                            spacing: 16

                            ResultIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                iconSource: "qrc:/icons/check_circle_round.svg"
                                color: root.green
                                Accessible.role: Accessible.Graphic
                                Accessible.name: "Erfolg"
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "Erfolg!"
                                font.pixelSize: 24
                                font.bold: true
                            }
                            CustomButton {
                                id: printButton
                                objectName: "printButton"
                                visible: searchState.labelPath !== ""
                                width: parent.width
                                text: "Namenschild drucken"
                                color: root.blue
                                onPressed: searchState.onPrintLabelButtonPressed()
                            }
                            CustomButton {
                                id: successBackButton
                                objectName: "successBackButton"
                                visible: searchState.hasEvents
                                width: parent.width
                                text: "Zur Gästeliste"
                                color: root.grey
                                onPressed: searchState.onResetButtonPressed()
                            }
                        }
                    }
                }
            }
        }
    }
}
