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
        SearchPage {
            width: root.width
            height: root.height
            context: testContext
        }
    }

    TestCase {
        name: "SearchPage"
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
        function named(item, name) {
            return find(item, o => o.objectName === name && o.visible)
        }
        function buttonLabelled(item, text) {
            return find(item, o => o instanceof Button && o.text === text && o.visible)
        }
        function labelWithText(item, text) {
            return find(item, o => o instanceof Label && o.text === text && o.visible)
        }
        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        function openedPage() {
            demo.clearRequests()
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            // The first current event is chosen and searched with the empty field.
            tryVerify(() => named(page, "eventSelect") !== null, 10000)
            waitForSearches(1)
            return page
        }
        function waitForSearches(count) {
            tryVerify(() => demo.requestCount("/visitors/search") === count, 10000)
        }
        function pressEnterIn(page, text) {
            const field = named(page, "searchField")
            mouseClick(field)
            type(text)
            keyClick(Qt.Key_Return)
        }

        function test_typingDoesNotSearchEnterDoes() {
            const page = openedPage()
            tryVerify(() => labelWithText(page, "Keine Gäste gefunden") === null, 10000)
            const field = named(page, "searchField")
            mouseClick(field)
            type("stadtwerke")
            compare(field.text, "stadtwerke")
            keyClick(Qt.Key_Return)
            waitForSearches(2)
            compare(demo.lastRequestBody("/visitors/search").name, "stadtwerke")
            tryVerify(() => buttonLabelled(page, "Jürgen Müller") !== null, 10000)
            compare(demo.requestCount("/visitors/search"), 2)
        }

        function test_nothingFound() {
            const page = openedPage()
            pressEnterIn(page, "niemand-mit-diesem-namen")
            waitForSearches(2)
            tryVerify(() => labelWithText(page, "Keine Gäste gefunden") !== null, 10000)
        }

        function test_expandCheckInAndReturn() {
            const page = openedPage()
            pressEnterIn(page, "stadtwerke")
            waitForSearches(2)
            tryVerify(() => buttonLabelled(page, "Jürgen Müller") !== null, 10000)
            mouseClick(buttonLabelled(page, "Jürgen Müller"))
            tryVerify(() => labelWithText(page, "Begleitperson 1: Renate Müller - Checkins: 0") !== null)
            verify(buttonLabelled(page, "Auswahl Einchecken"))
            verify(buttonLabelled(page, "Auswahl Auschecken"))
            verify(buttonLabelled(page, "Alle Auschecken"))

            // Nothing ticked: refused without a request.
            mouseClick(buttonLabelled(page, "Auswahl Einchecken"))
            tryVerify(() => labelWithText(page, "Fehler: Gast bereits ein oder ausgecheckt.") !== null)
            verify(labelWithText(page, "Fehler!"))
            mouseClick(buttonLabelled(page, "Zur Gästeliste"))
            waitForSearches(3)
            compare(demo.requestCount("/checkInOut"), 0)

            // The row stays expanded after returning; check everyone in.
            tryVerify(() => buttonLabelled(page, "Alle Einchecken") !== null, 10000)
            mouseClick(buttonLabelled(page, "Alle Einchecken"))
            tryVerify(() => labelWithText(page, "Erfolg!") !== null, 10000)
            compare(demo.requestCount("/checkInOut"), 1)
            const printed = demo.printedCount()
            mouseClick(buttonLabelled(page, "Namenschild drucken"))
            tryVerify(() => demo.printedCount() === printed + 1, 10000)
            // The success view stays while printing.
            verify(labelWithText(page, "Erfolg!"))

            mouseClick(buttonLabelled(page, "Zur Gästeliste"))
            waitForSearches(4)
            compare(demo.lastRequestBody("/visitors/search").name, "stadtwerke")
            compare(named(page, "searchField").text, "stadtwerke")
            tryVerify(() => labelWithText(page, "Begleitperson 1: Renate Müller - Checkins: 1") !== null, 10000)
            tryVerify(() => find(page, o => o instanceof Label && o.text === "Eingecheckt" && o.visible) !== null)

            // Collapse again.
            mouseClick(buttonLabelled(page, "Jürgen Müller"))
            tryVerify(() => buttonLabelled(page, "Alle Einchecken") === null)
        }

        function test_eventChangeEmptiesTheField() {
            const page = openedPage()
            pressEnterIn(page, "xyz")
            waitForSearches(2)
            // Its answer shown: the click below meets a screen at rest, in every run alike.
            tryVerify(() => labelWithText(page, "Keine Gäste gefunden") !== null, 10000)
            const select = named(page, "eventSelect")
            const combo = find(select, o => o instanceof ComboBox)
            compare(combo.displayText, "   Sommerempfang Lindenhof")
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            const list = combo.popup.contentItem
            tryVerify(() => list.itemAtIndex(1) !== null)
            mouseClick(list.itemAtIndex(1))
            waitForSearches(3)
            compare(named(page, "searchField").text, "")
            compare(demo.lastRequestPath("/visitors/search"),
                    "/apiExtern/events/evt-5b17d3/visitors/search")
            compare(demo.lastRequestBody("/visitors/search").name, "")
            compare(combo.displayText, "   Fachkongress Digitale Verwaltung")
        }

        // The select is a stop of the keyboard between the tab bar and the search field, and
        // opens from the keyboard without choosing anything.
        function test_eventSelectByKeyboard() {
            const page = openedPage()
            const combo = find(named(page, "eventSelect"), o => o instanceof ComboBox)
            const field = named(page, "searchField")
            mouseClick(field)
            verify(field.field.activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(combo.activeFocus)
            verify(combo.visualFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => combo.popup.opened)
            compare(demo.requestCount("/visitors/search"), 1)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            waitForSearches(2)
            compare(demo.lastRequestPath("/visitors/search"),
                    "/apiExtern/events/evt-5b17d3/visitors/search")
            tryVerify(() => !combo.popup.visible)
            compare(combo.displayText, "   Fachkongress Digitale Verwaltung")
            verify(combo.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(field.field.activeFocus)
        }

        // A check-in on its way shows on the button that sent it, and pressing again sends
        // nothing: the first answer decides what is shown.
        function test_pendingCheckInSendsOnce() {
            const page = openedPage()
            tryVerify(() => buttonLabelled(page, "Ömer Yılmaz") !== null, 10000)
            mouseClick(buttonLabelled(page, "Ömer Yılmaz"))
            tryVerify(() => buttonLabelled(page, "Alle Einchecken") !== null)
            const path = "apiExtern/events/visitors/reg-100233/checkInOut"
            demo.respondNextOnce(path, 200, "{}")
            demo.holdNextOnce(path)
            const checkIn = buttonLabelled(page, "Alle Einchecken")
            const checkOut = buttonLabelled(page, "Alle Auschecken")
            const wheelOf = button => find(button, o => o.objectName === "busyIndicator")
            verify(!wheelOf(checkIn).visible)
            mouseClick(checkIn)
            tryVerify(() => demo.heldCount() === 1, 10000)
            verify(wheelOf(checkIn).visible)
            verify(!wheelOf(checkOut).visible)
            verify(labelWithText(page, "Wird gesendet …"))
            // Found by the same name as before.
            compare(checkIn.Accessible.name, "Alle Einchecken")
            compare(checkIn.Accessible.description, "Wird gesendet …")

            mouseClick(checkIn)
            mouseClick(checkOut) // would be refused at once: Ömer is not checked in
            verify(labelWithText(page, "Fehler!") === null)
            demo.releaseHeld()
            tryVerify(() => labelWithText(page, "Erfolg!") !== null, 10000)
            verify(labelWithText(page, "Fehler!") === null)
            compare(demo.requestCount("/checkInOut"), 1)
        }

        function test_failedSearchSaysWhy() {
            const page = openedPage()
            demo.respondNextOnce("apiExtern/events/evt-2f9c41/visitors/search", 503,
                                 "<html>Service Unavailable</html>")
            pressEnterIn(page, "niemand-mit-diesem-namen")
            waitForSearches(2)
            const failed = "Die Suche ist fehlgeschlagen. Der Server meldet einen Fehler (Status 503)."
            tryVerify(() => labelWithText(page, failed) !== null, 10000)
            verify(labelWithText(page, "Keine Gäste gefunden") === null)

            // The same search answered: no guest matches.
            keyClick(Qt.Key_Return)
            waitForSearches(3)
            tryVerify(() => labelWithText(page, "Keine Gäste gefunden") !== null, 10000)
            verify(labelWithText(page, failed) === null)
        }

        function test_noEventsOffersReload() {
            demo.clearRequests()
            demo.respondNextOnce("apiExtern/events/search", 500, "<!doctype html>")
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => labelWithText(page, "Keine gültigen Events gefunden!") !== null, 10000)
            verify(buttonLabelled(page, "Zur Gästeliste") === null)
            const reload = buttonLabelled(page, "Erneut versuchen")
            verify(reload)
            // The session check probes the token once.
            tryVerify(() => demo.requestCount("apiExtern/events/search") === 2, 10000)
            mouseClick(reload)
            tryVerify(() => named(page, "eventSelect") !== null, 10000)
            waitForSearches(1)
        }
    }
}
