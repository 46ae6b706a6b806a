import QtQuick
import QtQuick.Controls
import QtTest
import TallivoScanner

Item {
    id: root
    width: 420
    height: 800

    Component {
        id: pageComponent
        SettingsPage {
            width: root.width
            height: root.height
            context: testContext
        }
    }

    TestCase {
        name: "SettingsPage"
        when: windowShown

        function find(item, predicate) {
            if (!item)
                return null
            if (predicate(item))
                return item
            const kids = item.children
            for (let i = 0; i < kids.length; ++i) {
                const found = find(kids[i], predicate)
                if (found)
                    return found
            }
            return null
        }
        function comboOf(page, name) {
            const select = find(page, o => o.objectName === name)
            return select ? find(select, o => o instanceof ComboBox) : null
        }
        function choose(combo, index) {
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            const list = combo.popup.contentItem
            tryVerify(() => list.itemAtIndex(index) !== null)
            mouseClick(list.itemAtIndex(index))
            tryVerify(() => !combo.popup.visible)
        }
        function shownPage() {
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => comboOf(page, "escortCheckinModeSelect") !== null, 5000)
            return page
        }

        function init() {
            demo.removeStored("scanner_checkin_mode")
            demo.removeStored("scanner_escort_checkin_mode")
            for (const key of ["scanner_repeat_guard_seconds", "scanner_result_sound",
                               "scanner_result_tint"])
                demo.removeStored(key)
        }

        function bringIntoView(page, combo) {
            const flick = find(page, o => o instanceof Flickable)
            const y = combo.mapToItem(flick.contentItem, 0, 0).y
            flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, y - 100))
        }

        // Without a mouse on a short window: Tab and Shift+Tab scroll the page to each drop-down
        // they reach, so that the user sees what the next key changes.
        function test_tabScrollsToTheFocusedSelect() {
            const page = createTemporaryObject(pageComponent, root, { height: 260 })
            tryVerify(() => comboOf(page, "resultTintSelect") !== null, 5000)
            const flick = find(page, o => o instanceof Flickable)
            const inView = combo => {
                const y = combo.mapToItem(flick, 0, 0).y
                return y >= 0 && y + combo.height <= flick.height
            }
            const last = comboOf(page, "resultTintSelect")
            verify(!inView(last))
            for (let i = 0; i < 10 && !last.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(last.activeFocus, "Tab reaches the last drop-down")
            verify(inView(last), "scrolled to it; contentY " + flick.contentY)

            const first = comboOf(page, "checkinModeSelect")
            for (let i = 0; i < 10 && !first.activeFocus; ++i)
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(first.activeFocus, "Shift+Tab goes back to the first")
            verify(inView(first), "scrolled back up; contentY " + flick.contentY)
        }

        // Below the two modes, in the same control: the repeat guard, then sound and tint.
        function test_feedbackSelectsBelowTheModes() {
            const page = shownPage()
            const names = ["checkinModeSelect", "escortCheckinModeSelect", "repeatGuardSelect",
                           "resultSoundSelect", "resultTintSelect"]
            const combos = names.map(name => comboOf(page, name))
            for (let i = 1; i < combos.length; ++i) {
                verify(combos[i], names[i])
                verify(combos[i].mapToItem(page, 0, 0).y > combos[i - 1].mapToItem(page, 0, 0).y,
                       names[i] + " below " + names[i - 1])
            }
            compare(combos[2].displayText, "    3 Sekunden")
            compare(combos[3].displayText, "    Ja")
            compare(combos[4].displayText, "    Ja")

            bringIntoView(page, combos[2])
            choose(combos[2], 2)
            compare(combos[2].displayText, "    10 Sekunden")
            compare(demo.stored("scanner_repeat_guard_seconds"), "10")
            bringIntoView(page, combos[4])
            choose(combos[4], 1)
            compare(combos[4].displayText, "    Nein")
            compare(demo.stored("scanner_result_tint"), "0")
            compare(demo.stored("scanner_result_sound"), "<absent>")
            compare(demo.stored("scanner_checkin_mode"), "<absent>")
        }

        function test_defaultsTitlesAndDescriptions() {
            const page = shownPage()
            compare(comboOf(page, "checkinModeSelect").displayText, "    Ein/Auschecken")
            compare(comboOf(page, "escortCheckinModeSelect").displayText,
                    "    Zeige Gäste zum auswählen")
            for (const text of ["Welche Aktion soll ausgeführt werden?",
                                "Der Gast wird eingecheckt. Ist der Gast schon eingecheckt, kommt ein Fehler",
                                "Für wen soll diese Aktion ausgeführt werden, wenn es Begleitpersonen gibt?",
                                "WENN es mehrere Gäste bei dieser Anmeldung gibt, werden diese angezeigt und Du kannst auswählen für wen die Aktion ausgeführt werden soll."])
                verify(find(page, o => o instanceof Label && o.text === text && o.visible), text)
            const note = find(page, o => o.objectName === "settingsUnreadableNote")
            verify(!note.visible)
        }

        function test_everyChoiceStoresBoth() {
            const page = shownPage()
            const first = comboOf(page, "checkinModeSelect")
            choose(first, 1)
            compare(first.displayText, "    Nur Auschecken")
            compare(demo.stored("scanner_checkin_mode"), "CheckinMode.checkOut")
            compare(demo.stored("scanner_escort_checkin_mode"), "EscortCheckinMode.manualSelection")

            // Choosing the entry already shown stores both keys again.
            demo.removeStored("scanner_checkin_mode")
            demo.removeStored("scanner_escort_checkin_mode")
            choose(first, 1)
            compare(demo.stored("scanner_checkin_mode"), "CheckinMode.checkOut")
            compare(demo.stored("scanner_escort_checkin_mode"), "EscortCheckinMode.manualSelection")

            const second = comboOf(page, "escortCheckinModeSelect")
            choose(second, 2)
            compare(second.displayText, "    Nur Hauptgast")
            compare(demo.stored("scanner_checkin_mode"), "CheckinMode.checkOut")
            compare(demo.stored("scanner_escort_checkin_mode"), "EscortCheckinMode.mainGuestOnly")
        }

        function test_storedChoicesAreShownOnTheNextMenu() {
            let page = shownPage()
            choose(comboOf(page, "escortCheckinModeSelect"), 1)
            page.destroy()
            page = shownPage()
            compare(comboOf(page, "escortCheckinModeSelect").displayText, "    Alle")
            compare(comboOf(page, "checkinModeSelect").displayText, "    Ein/Auschecken")
        }
    }
}
