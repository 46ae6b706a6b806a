import QtQuick
import QtQuick.Controls
import QtTest
import TallivoScanner

Item {
    id: root
    width: 420
    height: 820

    Component {
        id: appComponent
        TallivoScanner {
            anchors.fill: parent
        }
    }

    TestCase {
        id: test
        name: "Login"
        when: windowShown

        property var app: null

        function init() {
            app = createTemporaryObject(appComponent, root, { context: testSupport.freshContext() })
            verify(app)
            tryVerify(() => app.gate.authCheckState.tokenLoaded)
        }

        function page() {
            return app.gate.currentPage
        }

        function type(field, text) {
            field.forceFieldFocus()
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function bannerTexts() {
            return app.banners.shownBanners.map(b => b.text + (b.isError ? " [red]" : " [grey]"))
        }

        function press(button) {
            verify(button.visible, button.text + " is shown")
            mouseClick(button)
        }

        function test_twoFactorStepsAndBack() {
            const login = page()
            type(login.emailField, "leitung@tallivo.example")
            type(login.passwordField, "Sicher mit Code & Zweitfaktor")
            press(login.loginButton)

            tryCompare(login.tfaCodeField, "visible", true)
            compare(login.emailField.visible, false)
            compare(login.passwordField.visible, false)
            compare(login.loginButton.text, "Bestätigen")
            verify(login.backButton.visible)
            compare(bannerTexts(), ["Sicherheitscode benötigt! [grey]"])

            type(login.tfaCodeField, "111111")
            press(login.loginButton)
            tryVerify(() => app.banners.shownBanners.length === 2)
            compare(bannerTexts()[1], "Sicherheitscode ungültig. [red]")
            compare(login.tfaCodeField.text, "111111")
            compare(login.loginButton.text, "Bestätigen")
            const body = testSupport.lastRequestBody("auth/oauth/token")
            verify(body.indexOf("username=leitung%40tallivo.example") >= 0, body)
            verify(body.indexOf("111111") >= 0, body)

            press(login.backButton)
            compare(login.emailField.visible, true)
            compare(login.passwordField.visible, true)
            compare(login.tfaCodeField.visible, false)
            compare(login.loginButton.text, "Einloggen")
            compare(login.emailField.text, "leitung@tallivo.example")
            compare(login.passwordField.text, "")
            compare(login.tfaCodeField.text, "")
        }

        function test_backInFirstStepEmptiesPasswordOnly() {
            const login = page()
            type(login.emailField, "someone@tallivo.example")
            type(login.passwordField, "secret")
            compare(login.passwordField.field.displayText, "••••••")
            press(login.backButton)
            compare(login.emailField.text, "someone@tallivo.example")
            compare(login.passwordField.text, "")
            compare(testSupport.requestCount("auth/oauth/token"), 0)
        }

        function test_enterLogsInFromPasswordAndCode_data() {
            return [
                { tag: "e-mail field", field: "emailField", sends: false },
                { tag: "password field", field: "passwordField", sends: true },
                { tag: "code field", field: "tfaCodeField", sends: true }
            ]
        }

        function test_enterLogsInFromPasswordAndCode(data) {
            const login = page()
            if (data.field === "tfaCodeField")
                login.loginState.showTfa()
            type(login[data.field], "x")
            keyClick(Qt.Key_Return)
            if (data.sends) {
                tryVerify(() => app.banners.shownBanners.length === 1)
                compare(bannerTexts(), ["Passwort ungültig. [red]"])
            } else {
                wait(200)
                compare(app.banners.shownBanners.length, 0)
            }
            compare(testSupport.requestCount("auth/oauth/token"), data.sends ? 1 : 0)
        }

        // While a login is on its way the button says so, keeps its name, and neither a press
        // nor Enter sends again; a slow server is named under the button, and its answer is
        // still taken when it comes.
        function test_pendingLoginShowsItselfAndSendsOnce() {
            const login = page()
            login.loginState.serverSlowAfterMs = 0
            testSupport.delayNextOnce("auth/oauth/token", 1500)
            type(login.emailField, "einlass@tallivo.example")
            type(login.passwordField, "falsch")
            const label = login.loginButton.button.contentItem
            compare(label.text, "Einloggen")
            verify(!login.pendingNotice.visible)

            press(login.loginButton)
            verify(login.loginButton.busy)
            compare(label.text, "Einloggen …")
            verify(findChild(login.loginButton, "busyIndicator").visible)
            compare(login.loginButton.button.Accessible.name, "Einloggen")
            press(login.loginButton)
            login.passwordField.forceFieldFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => login.pendingNotice.visible)
            compare(login.pendingNotice.text, "Der Server hat noch nicht geantwortet. "
                    + "Die Anmeldung wartet weiter auf seine Antwort.")
            tryVerify(() => login.pendingNotice.y >= login.loginButton.y + login.loginButton.height,
                      1000, "the notice is under the button")
            verify(login.loginButton.busy)

            tryVerify(() => !login.loginButton.busy, 10000)
            compare(label.text, "Einloggen")
            verify(!login.pendingNotice.visible)
            compare(bannerTexts(), ["Passwort ungültig. [red]"])
            compare(testSupport.requestCount("auth/oauth/token"), 1)
        }

        // The whole two-factor login by keyboard alone: Tab into the form, Enter in the password
        // field, the code typed on in the field that took its place, Enter there; the step's
        // button shows the login pending.
        function test_twoFactorByKeyboardAlone() {
            const login = page()
            keyClick(Qt.Key_Tab)
            verify(login.emailField.fieldFocused, "Tab enters the form at the e-mail field")
            for (const c of "leitung@tallivo.example")
                keyClick(c)
            keyClick(Qt.Key_Tab)
            verify(login.passwordField.fieldFocused)
            for (const c of "Sicher mit Code & Zweitfaktor")
                keyClick(c)
            keyClick(Qt.Key_Return)
            tryCompare(login.tfaCodeField, "visible", true)
            compare(bannerTexts(), ["Sicherheitscode benötigt! [grey]"])
            verify(login.tfaCodeField.fieldFocused, "the keys go to the code field")

            testSupport.delayNextOnce("auth/oauth/token", 300)
            for (const c of "246810")
                keyClick(c)
            keyClick(Qt.Key_Return)
            verify(login.loginButton.busy)
            compare(login.loginButton.button.contentItem.text, "Bestätigen …")
            keyClick(Qt.Key_Return)
            tryVerify(() => app.gate.authCheckState.loggedIn)
            compare(testSupport.requestCount("auth/oauth/token"), 2)
            verify(testSupport.lastRequestBody("auth/oauth/token").endsWith("&tfaCode=246810"))
        }

        // On a small window the buttons under the form lie below its visible part: Tab scrolls
        // the form to the control it reaches, Shift+Tab back up.
        function test_tabScrollsToTheFocusedControl() {
            app.anchors.fill = undefined
            app.width = 320
            app.height = 480
            const login = page()
            const flick = findFlickable(login)
            verify(flick)
            const inView = item => {
                const y = item.mapToItem(flick, 0, 0).y
                return y >= 0 && y + item.height <= flick.height
            }
            tryVerify(() => !inView(login.infoButton), 1000, "the info button starts out of view")
            login.emailField.forceFieldFocus()
            for (let i = 0; i < 10 && !login.infoButton.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(login.infoButton.activeFocus, "Tab reaches the info button")
            verify(inView(login.infoButton), "scrolled to it; contentY " + flick.contentY)
            for (let i = 0; i < 10 && !login.emailField.fieldFocused; ++i)
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(login.emailField.fieldFocused)
            verify(inView(login.emailField), "scrolled back up; contentY " + flick.contentY)
        }

        function findFlickable(item) {
            if (item instanceof Flickable)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findFlickable(item.children[i])
                if (found)
                    return found
            }
            return null
        }

        function test_twoFactorLoginOpensTheMenu() {
            const login = page()
            type(login.emailField, "leitung@tallivo.example")
            type(login.passwordField, "Sicher mit Code & Zweitfaktor")
            press(login.loginButton)
            tryCompare(login.tfaCodeField, "visible", true)
            type(login.tfaCodeField, "246810")
            press(login.loginButton)
            tryVerify(() => app.gate.authCheckState.loggedIn)
            tryVerify(() => page().view !== undefined)
            compare(page().view.currentIndex, 0)
            verify(bannerTexts().indexOf("Erfolgreich eingelogt. [grey]") >= 0)
        }

        function sheetColours(login) {
            const colours = {}
            const buttons = login.loginState.domainButtons
            for (let i = 0; i < buttons.length; ++i)
                colours[buttons[i].name] = buttons[i].highlighted
            return colours
        }

        function findButton(item, text) {
            if (!item)
                return null
            if (item.text === text && item.pressed !== undefined && item.color !== undefined)
                return item
            const kids = item.children
            for (let i = 0; i < kids.length; ++i) {
                const found = findButton(kids[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_environmentSheetHighlightsTheStoredChoice() {
            const login = page()
            tryCompare(login.loginState, "currentDomain", testSupport.prodBaseUrl())
            press(login.domainButton)
            tryCompare(login.domainSheet, "opened", true)
            const sheet = login.domainSheet.contentItem
            compare(sheet.children[0].height, 160)
            const test = findButton(sheet, "Test")
            const prod = findButton(sheet, "Produktiv")
            verify(test && prod)
            compare(Qt.colorEqual(prod.color, "#00C853"), true)
            compare(Qt.colorEqual(test.color, "#BDBDBD"), true)
            verify(test.y < prod.y, "Test comes first")

            mouseClick(test)
            tryCompare(login.domainSheet, "visible", false)
            tryCompare(login.loginState, "currentDomain", testSupport.testBaseUrl())
            compare(testSupport.storedDomain(), testSupport.testBaseUrl())

            press(login.domainButton)
            tryCompare(login.domainSheet, "opened", true)
            const testAgain = findButton(login.domainSheet.contentItem, "Test")
            const prodAgain = findButton(login.domainSheet.contentItem, "Produktiv")
            compare(Qt.colorEqual(testAgain.color, "#00C853"), true)
            compare(Qt.colorEqual(prodAgain.color, "#BDBDBD"), true)
        }

        function test_infoButtonPushesAboutOverEverything() {
            const login = page()
            type(login.emailField, "kept@tallivo.example")
            press(login.infoButton)
            tryCompare(app.navigator, "depth", 2)
            tryCompare(app.navigator, "busy", false)
            const about = app.navigator.currentItem
            const button = findButton(about, "Zum Impressum")
            verify(button)
            mouseClick(button)
            tryCompare(testSupport.openedUrls(), "length", 1)
            compare(testSupport.openedUrls()[0],
                    "https://www.tallivo.invalid/scanner-app/app-info-de/")
            // Escape leaves it, as the back button does.
            keyClick(Qt.Key_Escape)
            tryCompare(app.navigator, "depth", 1)
            compare(page(), login)
            compare(login.emailField.text, "kept@tallivo.example")
        }
    }
}
