import QtQuick
import QtQuick.Controls
import TallivoScanner

// Tab page of the main menu: the two scanner settings, then the repeat guard and the result
// feedback. MenuPage sets the three shared parts below.
Item {
    id: root
    required property AppContext context

    // False keeps the view unbuilt (the settings are read all the same): the menu sets it until
    // the tab is first opened. It does not go back to false.
    property bool shown: true

    // Called by the tab container when this tab is tapped while it is shown; changes nothing.
    function reset() {}

    SettingsPageState {
        id: settingsState
        context: root.context
    }

    Loader {
        anchors.fill: parent
        active: root.shown

        sourceComponent: Flickable {
            id: flickable
            contentHeight: content.active ? content.item.implicitHeight + 32 : 0
            clip: true

            FocusInView {
                flickable: flickable
            }

            // Empty until the settings are read; then built once and left to keep the user's choices.
            Loader {
                id: content
                active: settingsState.checkinModeValue !== ""
                x: 16
                y: 16
                width: parent.width - 32

                sourceComponent: Column {
                    spacing: 16

                    Label {
                        objectName: "settingsUnreadableNote"
                        visible: settingsState.settingsUnreadable
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: Colors.alertText
                        text: "Die gespeicherten Scanner-Einstellungen konnten nicht gelesen werden. Bitte eine Aktion auswählen, um sie neu zu speichern."
                    }

                    CustomSelect {
                        objectName: "checkinModeSelect"
                        width: parent.width
                        initialValue: settingsState.checkinModeValue
                        entries: settingsState.checkinModeItems
                        title: "Welche Aktion soll ausgeführt werden?"
                        description: "Der Gast wird eingecheckt. Ist der Gast schon eingecheckt, kommt ein Fehler"
                        onChanged: value => settingsState.onSelect1Changed(value)
                    }

                    MenuSeparator {
                        width: parent.width
                        padding: 0
                    }

                    CustomSelect {
                        objectName: "escortCheckinModeSelect"
                        width: parent.width
                        initialValue: settingsState.escortCheckinModeValue
                        entries: settingsState.escortCheckinModeItems
                        title: "Für wen soll diese Aktion ausgeführt werden, wenn es Begleitpersonen gibt?"
                        description: "WENN es mehrere Gäste bei dieser Anmeldung gibt, werden diese angezeigt und Du kannst auswählen für wen die Aktion ausgeführt werden soll."
                        onChanged: value => settingsState.onSelect2Changed(value)
                    }

                    MenuSeparator {
                        width: parent.width
                        padding: 0
                    }

                    CustomSelect {
                        objectName: "repeatGuardSelect"
                        width: parent.width
                        initialValue: settingsState.repeatGuardValue
                        entries: settingsState.repeatGuardItems
                        title: "Wie lange soll ein gerade bearbeitetes Ticket gesperrt bleiben?"
                        description: "Wird dasselbe Ticket in dieser Zeit nochmal gescannt, wird es nicht nochmal ein- oder ausgecheckt."
                        onChanged: value => settingsState.onRepeatGuardChanged(value)
                    }

                    MenuSeparator {
                        width: parent.width
                        padding: 0
                    }

                    CustomSelect {
                        objectName: "resultSoundSelect"
                        width: parent.width
                        initialValue: settingsState.resultSoundValue
                        entries: settingsState.switchItems
                        title: "Soll das Ergebnis mit einem Ton gemeldet werden?"
                        description: "Ein kurzer Ton bei Erfolg und ein anderer bei einem Fehler, beim Scannen und in der Suche."
                        onChanged: value => settingsState.onResultSoundChanged(value)
                    }

                    MenuSeparator {
                        width: parent.width
                        padding: 0
                    }

                    CustomSelect {
                        objectName: "resultTintSelect"
                        width: parent.width
                        initialValue: settingsState.resultTintValue
                        entries: settingsState.switchItems
                        title: "Soll der Bildschirm beim Ergebnis kurz aufleuchten?"
                        description: "Grün bei Erfolg, rot bei einem Fehler."
                        onChanged: value => settingsState.onResultTintChanged(value)
                    }
                }
            }
        }
    }
}
