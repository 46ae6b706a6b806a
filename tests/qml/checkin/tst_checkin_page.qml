import QtQuick
import QtQuick.Controls
import QtTest
import TallivoScanner

Item {
    id: root
    width: 420
    height: 1400

    Component {
        id: pageComponent
        CheckInPage {
            anchors.fill: parent
            context: fixture.context
            authCheck: fixture.authCheck
            snackbarManager: fixture.snackbarManager
        }
    }

    TestCase {
        id: test
        name: "CheckInPage"
        when: windowShown

        readonly property string registration: '{"firstName":"Anna","lastName":"Beispiel",'
            + '"visitorCount":3,"mainGuestPresentDates":[1,2],"eventInternalNote":"Loge 3",'
            + '"internalNote":"","escortPersons":['
            + '{"number":5,"firstName":"Ben","lastName":"Beispiel","checkedIn":true,"presentDates":[1]},'
            + '{"number":9,"firstName":"Cleo","lastName":"Beispiel"}]}'

        function init() {
            verify(fixture.isReady())
            fixture.clearRequests()
        }

        function makePage() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            return page
        }

        function item(page, name) {
            const found = findChild(page, name)
            verify(found, name)
            return found
        }

        function snapshot(name) {
            if (fixture.screenshotDir !== "")
                grabImage(root).save(fixture.screenshotDir + "/" + name + ".png")
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // Layouts place their items lazily, before the next frame: click only once they have.
        function settle(page) {
            for (const name of ["pageColumn", "guestListView", "successView", "failureView"])
                tryVerify(() => !isPolishScheduled(item(page, name)), 1000, name + " laid out")
        }

        function click(page, name) {
            settle(page)
            mouseClick(item(page, name))
        }

        function press(page, buttonName) {
            settle(page)
            const button = item(page, buttonName)
            verify(button.visible, buttonName + " shown; view: guest list " + page.state.showsGuestInfo
                   + ", success " + page.state.showsSuccess + ", failure " + page.state.showsError
                   + " " + page.state.errorMessage + ", lookups " + fixture.requestCount("/checkin"))
            mouseClick(button.button)
        }

        function scanField(page) {
            return item(page, "scanField")
        }

        // Type a ticket whose lookup the server answers with the registration above; wait for
        // the guest list.
        function scanRegistration(page, pictureName) {
            fixture.respondNextOnce("apiExtern/events/visitors/T1/checkin", 200, registration)
            typeText("https://tickets.example/checkin/T1?lang=de")
            keyClick(Qt.Key_Return)
            if (pictureName)
                snapshot(pictureName)
            tryVerify(() => item(page, "guestListView").visible)
        }

        function test_scanTickAndCheckIn() {
            const page = makePage()
            tryVerify(() => scanField(page).fieldFocused, 1000, "the scan field has the focus at first")
            snapshot("scan-field")
            scanRegistration(page, "processing")

            const list = item(page, "guestList")
            compare(list.elements.count, 3)
            verify(findChild(page, "guestRowCheckBox0"))
            const titles = []
            for (let row = 0; row < 3; ++row)
                titles.push(list.elements.data(list.elements.index(row, 0), 257))
            compare(titles, ["Hauptgast: Anna Beispiel - Checkins: 2",
                             "Begleitperson 6: Ben Beispiel - Checkins: 1",
                             "Begleitperson 10: Cleo Beispiel - Checkins: 0"])
            snapshot("guest-list")
            for (const name of ["checkInButton", "checkOutButton", "checkInAllButton", "checkOutAllButton"])
                verify(item(page, name).visible, name)
            verify(item(page, "eventNoteLabel").visible)
            compare(item(page, "eventNoteLabel").text, "Interne Checkin Notiz: Loge 3")
            verify(!item(page, "guestNoteLabel").visible, "an empty note is hidden")

            click(page, "guestRowCheckBox2")
            click(page, "guestRowCheckBox1")
            fixture.respondNextOnce("apiExtern/events/visitors/T1/checkInOut", 200,
                                    '{"labelAsset":{"defaultImagePath":"badges/t1.pdf"}}')
            press(page, "checkInButton")

            tryVerify(() => item(page, "successView").visible)
            snapshot("success")
            const sent = JSON.parse(fixture.lastBody("/checkInOut"))
            compare(JSON.stringify(sent.checkinGuests),
                    '[{"mainGuest":false,"escortPerson":true,"escortPersonNumber":1}]')
            compare(sent.checkoutGuests.length, 0)
            compare(scanField(page).text, "")
            verify(scanField(page).fieldFocused)
            verify(item(page, "printButton").visible)
            verify(item(page, "eventNoteLabel").visible, "the notes stay with the success view")
            verify(!item(page, "guestListView").visible)
        }

        function test_failureViewHidesTheFieldAndIgnoresSubmits() {
            const page = makePage()
            tryVerify(() => scanField(page).fieldFocused)
            typeText("kein Ticket")
            keyClick(Qt.Key_Return)

            tryVerify(() => item(page, "failureView").visible)
            compare(item(page, "errorMessageLabel").text,
                    "Kein gültiges Ticket gefunden: Exception: Ungültige Eingabe")
            compare(scanField(page).opacity, 0)
            verify(scanField(page).fieldFocused)
            verify(!item(page, "backToGuestListButton").visible, "no rows, no way back to them")
            snapshot("failure-lookup")
            verify(!item(page, "processingLabel").visible)

            typeText("checkin/T1")
            keyClick(Qt.Key_Return)
            wait(50)
            compare(fixture.requestCount("/checkin"), 0)

            press(page, "nextGuestButton")
            verify(!item(page, "failureView").visible)
            compare(scanField(page).opacity, 1)
            compare(scanField(page).text, "")
            verify(scanField(page).fieldFocused)
        }

        function test_refusalLeadsBackToTheTickedRows() {
            const page = makePage()
            scanRegistration(page)
            click(page, "guestRowCheckBox1") // checked in already
            press(page, "checkInButton")

            tryVerify(() => item(page, "failureView").visible)
            compare(item(page, "errorMessageLabel").text, "Fehler: Gast bereits ein oder ausgecheckt.")
            compare(fixture.requestCount("/checkInOut"), 0)
            verify(item(page, "eventNoteLabel").visible)
            snapshot("failure-with-rows")
            press(page, "backToGuestListButton")

            verify(item(page, "guestListView").visible)
            verify(item(page, "guestRowCheckBox1").checked)
            verify(!item(page, "guestRowCheckBox0").checked)
            compare(scanField(page).opacity, 1)
        }

        function test_printPressGivesTheFocusBack() {
            const page = makePage()
            scanRegistration(page)
            fixture.respondNextOnce("apiExtern/events/visitors/T1/checkInOut", 200,
                                    '{"labelAsset":{"defaultImagePath":"badges/t1.pdf"}}')
            press(page, "checkInAllButton")
            tryVerify(() => item(page, "printButton").visible)

            fixture.respondNextOnce("badges/t1.pdf", 200, "%PDF-1.4")
            press(page, "printButton")
            tryVerify(() => scanField(page).fieldFocused)
            tryVerify(() => fixture.printJobCount() === 1, 5000, "one dialog for one press")
            verify(item(page, "successView").visible)
        }
    }
}
