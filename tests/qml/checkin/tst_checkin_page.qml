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
        }
    }

    Component {
        id: tintComponent
        ResultTint {
            width: 40
            height: 40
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
            // The result icons are read at their first showing, and kept.
            compare(item(page, "failureIcon").status, Image.Null)
            compare(item(page, "successIcon").status, Image.Null)
            typeText("kein Ticket")
            keyClick(Qt.Key_Return)

            tryVerify(() => item(page, "failureView").visible)
            compare(item(page, "failureIcon").status, Image.Ready)
            compare(item(page, "failureIcon").width, 200)
            compare(item(page, "successIcon").status, Image.Null)
            compare(item(page, "errorMessageLabel").text,
                    "Kein gültiges Ticket gefunden: Exception: Ungültige Eingabe")
            compare(scanField(page).opacity, 0)
            verify(!scanField(page).fieldFocused, "the hidden field takes no keys")
            verify(!item(page, "backToGuestListButton").visible, "no rows, no way back to them")
            snapshot("failure-lookup")
            verify(!item(page, "processingLabel").visible)

            typeText("checkin/T1")
            keyClick(Qt.Key_Return)
            wait(50)
            compare(fixture.requestCount("/checkin"), 0)

            press(page, "nextGuestButton")
            verify(!item(page, "failureView").visible)
            compare(item(page, "failureIcon").status, Image.Ready)
            compare(scanField(page).opacity, 1)
            compare(scanField(page).text, "")
            verify(scanField(page).fieldFocused)
        }

        // A result lights the page up behind its content for a moment: red after a failure,
        // green after a success; the failure view's texts stay on top of it.
        function test_resultTintsThePageBehindItsContent() {
            const page = makePage()
            tryVerify(() => scanField(page).fieldFocused)
            const tint = item(page, "resultTint")
            verify(!tint.visible)
            const content = page.children[Array.prototype.indexOf.call(page.children, tint) + 1]
            verify(content instanceof Flickable, "the tint lies right behind the page's content")
            typeText("kein Ticket")
            keyClick(Qt.Key_Return)
            tryVerify(() => item(page, "failureView").visible)
            tryVerify(() => tint.visible)
            verify(Qt.colorEqual(tint.color, "#F44336"))
            tryVerify(() => !tint.visible, 3000, "the tint fades by itself")
        }

        // A result that comes while the tint of the one before still shows takes over in its own
        // colour from the strength already reached, as a translucent tint would, instead of
        // flashing the page back to its background first.
        function test_tintRestartedMidFlashTakesOverInItsColour() {
            const tint = createTemporaryObject(tintComponent, root)
            verify(tint)
            tint.flash(true)
            tryVerify(() => {
                const shown = grabImage(root)
                return shown.green(20, 20) < 215 && shown.red(20, 20) < shown.green(20, 20)
            }, 2000, "green well under way")
            tint.flash(false)
            const shown = grabImage(root)
            verify(shown.red(20, 20) > shown.green(20, 20) + 30,
                   "red at once: " + shown.red(20, 20) + "," + shown.green(20, 20) + ","
                   + shown.blue(20, 20))
            tryVerify(() => !tint.visible, 3000, "the tint fades by itself")
            compare(grabImage(root).green(20, 20), 255, "the background again")
        }

        readonly property string noVisitors: '{"firstName":"Nora","lastName":"Null","visitorCount":0}'

        // The field keeps a ticket whose lookup did not end in success; the next ticket, typed as
        // a keyboard-wedge scanner types it (fast, then Return), replaces that text instead of
        // landing behind it.
        function test_nextScanReplacesTheKeptText_data() {
            return [
                { tag: "after the guest list view", answer: registration },
                { tag: "after a registration without visitors", answer: noVisitors },
                { tag: "after the focus left and came back", answer: registration, refocus: true }
            ]
        }

        function test_nextScanReplacesTheKeptText(data) {
            const page = makePage()
            tryVerify(() => scanField(page).fieldFocused)
            const first = "https://tickets.example/checkin/T1?lang=de"
            fixture.respondNextOnce("apiExtern/events/visitors/T1/checkin", 200, data.answer)
            typeText(first)
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.requestCount("/T1/checkin") === 1 && !page.state.isProcessing)
            verify(!item(page, "successView").visible && !item(page, "failureView").visible)
            compare(scanField(page).text, first, "the old text stays shown until the next key")
            if (data.refocus) {
                click(page, "guestRowCheckBox0")
                verify(!scanField(page).fieldFocused)
                mouseClick(scanField(page).field)
                tryVerify(() => scanField(page).fieldFocused)
                wait(0)
            }

            fixture.respondNextOnce("apiExtern/events/visitors/T2/checkin", 200, noVisitors)
            typeText("checkin/T2")
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.requestCount("/checkin") === 2, 2000,
                      "second lookup sent; lookups: " + fixture.requestCount("/checkin"))
            compare(fixture.requestCount("/T2/checkin"), 1, "the second ticket's code alone")
            compare(scanField(page).text, "checkin/T2")
        }

        // Keyboard only: the failure view takes the focus, a bare Enter, Return or Space
        // acknowledges it, and a ticket typed while it is shown is neither sent nor kept.
        function test_failureViewIsAcknowledgedByKeyboard_data() {
            return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter },
                    { tag: "Space", key: Qt.Key_Space }]
        }

        function test_failureViewIsAcknowledgedByKeyboard(data) {
            const page = makePage()
            tryVerify(() => scanField(page).fieldFocused)
            typeText("kein Ticket")
            keyClick(Qt.Key_Return)
            tryVerify(() => item(page, "failureView").visible)
            tryVerify(() => item(page, "nextGuestButton").button.activeFocus, 1000,
                      "\"Nächsten Gast scannen\" has the focus")

            typeText("checkin/T1 Z9 A")
            keyClick(Qt.Key_Return)
            wait(50)
            verify(item(page, "failureView").visible, "a typed line does not acknowledge the view")
            compare(fixture.requestCount("/checkin"), 0)

            keyClick(data.key)
            tryVerify(() => !item(page, "failureView").visible)
            verify(scanField(page).fieldFocused)
            compare(scanField(page).text, "")

            fixture.respondNextOnce("apiExtern/events/visitors/T2/checkin", 200, noVisitors)
            typeText("checkin/T2")
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.requestCount("/checkin") === 1)
            compare(fixture.requestCount("/T2/checkin"), 1)
        }

        // A wedge scanner types the next ticket wherever the focus is: on a ticked row, on a
        // button under the rows (whose Return would check the guest before in), on the camera
        // button. The ticket is looked up, and nothing is sent for the guest before.
        function test_ticketTypedWhileTheFocusIsOffTheField_data() {
            return [{ tag: "ticked row", focus: "guestRowCheckBox0" },
                    { tag: "check-in button", focus: "checkInButton" },
                    { tag: "camera button", focus: "cameraButton" }]
        }

        function test_ticketTypedWhileTheFocusIsOffTheField(data) {
            const page = makePage()
            scanRegistration(page)
            click(page, "guestRowCheckBox0")
            verify(item(page, "guestRowCheckBox0").checked)
            const target = item(page, data.focus)
            if (target.takeFocus)
                target.takeFocus()
            else
                target.forceActiveFocus(Qt.TabFocusReason)
            verify(!scanField(page).fieldFocused)

            fixture.respondNextOnce("apiExtern/events/visitors/T2/checkin", 200, noVisitors)
            typeText("checkin/T2")
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.requestCount("/T2/checkin") === 1, 2000, "the ticket looked up")
            compare(scanField(page).text, "checkin/T2")
            verify(scanField(page).fieldFocused)
            wait(50)
            compare(fixture.requestCount("/checkInOut"), 0, "nothing sent for the guest before")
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
            // By keyboard: from "Nächsten Gast scannen" back to "Zur Gästeliste", then Return.
            settle(page)
            tryVerify(() => item(page, "nextGuestButton").button.activeFocus)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(item(page, "backToGuestListButton").button.activeFocus)
            keyClick(Qt.Key_Return)

            verify(item(page, "guestListView").visible)
            verify(item(page, "guestRowCheckBox1").checked)
            verify(!item(page, "guestRowCheckBox0").checked)
            compare(scanField(page).opacity, 1)
            verify(item(page, "guestRowCheckBox0").activeFocus, "the rows have the focus")
            keyClick(Qt.Key_Space)
            verify(item(page, "guestRowCheckBox0").checked)
        }

        // A check-in/out on its way: the four buttons show it, and pressing again sends nothing.
        function test_pendingCheckInShowsAndSendsOnce() {
            const page = makePage()
            tryVerify(() => scanField(page).fieldFocused)
            // Zoë Weiß of the demo data: three persons, so the list comes first.
            typeText("https://tickets.example/checkin/H4WN8R2T")
            keyClick(Qt.Key_Return)
            tryVerify(() => item(page, "guestListView").visible)
            fixture.delayNextOnce("apiExtern/events/visitors/H4WN8R2T/checkInOut", 1500)
            press(page, "checkInAllButton")
            const names = ["checkInButton", "checkOutButton", "checkInAllButton", "checkOutAllButton"]
            tryVerify(() => names.every(name => item(page, name).busy))
            snapshot("check-in-pending")
            press(page, "checkInAllButton")
            press(page, "checkOutButton")
            tryVerify(() => item(page, "successView").visible, 5000)
            compare(fixture.requestCount("/checkInOut"), 1)
            verify(names.every(name => !item(page, name).busy))
        }

        function test_scanFieldStopsARunawayScan() {
            const page = makePage()
            compare(scanField(page).field.maximumLength, 2048)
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
