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

    Component {
        id: pagePair
        Item {
            id: pair
            property alias view: view
            property alias first: first
            property alias second: second
            anchors.fill: parent
            CustomMultiPageView {
                id: view
                anchors.fill: parent
                pages: [
                    { icon: "qrc:/icons/qr_code.svg", label: "ONE", page: first },
                    { icon: "qrc:/icons/person.svg", label: "TWO", page: second }
                ]
            }
            Item {
                id: first
                property int resets: 0
                property alias field: field
                function reset() { ++resets }
                TextField { id: field; width: 200 }
            }
            Item {
                id: second
                property int resets: 0
                function reset() { ++resets }
            }
        }
    }

    TestCase {
        name: "Menu"
        when: windowShown

        function tab(view, label) {
            const row = view.bar.children[1]
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].text === label)
                    return row.children[i]
            }
            return null
        }

        function findButton(item, text) {
            if (!item)
                return null
            if (item.text === text && item.pressed !== undefined && item.color !== undefined)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findButton(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_pagesStayAliveAcrossTabSwitches() {
            const pair = createTemporaryObject(pagePair, root)
            pair.first.field.forceActiveFocus()
            keyClick("a")
            keyClick("b")
            mouseClick(tab(pair.view, "TWO"))
            compare(pair.view.currentIndex, 1)
            compare(pair.first.visible, false)
            compare(pair.first.enabled, false)
            compare(pair.second.visible, true)
            mouseClick(tab(pair.view, "ONE"))
            compare(pair.first.field.text, "ab")
            compare(pair.first.resets, 0)
            // A tap on the selected tab resets its page and nothing else.
            mouseClick(tab(pair.view, "ONE"))
            compare(pair.first.resets, 1)
            compare(pair.second.resets, 0)
            compare(pair.view.currentIndex, 0)
            compare(pair.first.field.text, "ab")
        }

        function test_menuTabsAndShading() {
            const context = testSupport.freshContext()
            testSupport.storeValidSession()
            const app = createTemporaryObject(appComponent, root, { context: context })
            tryVerify(() => app.gate.authCheckState.loggedIn)
            const menu = app.gate.currentPage
            const labels = ["CHECKIN", "SEARCH", "SETTINGS", "ACCOUNT", "APP INFOS"]
            for (let i = 0; i < labels.length; ++i) {
                const t = tab(menu.view, labels[i])
                verify(t, labels[i])
                compare(t.tint.a.toFixed(2), i === 0 ? "0.60" : "0.45")
            }
            // Every page was built with the menu, not when its tab is opened.
            for (let i = 0; i < menu.view.pages.length; ++i)
                verify(menu.view.pages[i].page.parent !== null)
        }

        // A tab's view is built when the tab is first opened and kept from then on; what a page
        // does from the start (the SEARCH tab loads the events) starts with the menu all the same.
        function test_tabViewsAreBuiltWhenFirstOpened() {
            const context = testSupport.freshContext()
            testSupport.storeValidSession()
            const app = createTemporaryObject(appComponent, root, { context: context })
            tryVerify(() => app.gate.authCheckState.loggedIn)
            const menu = app.gate.currentPage
            // Events, then the guests of the first one: the SEARCH tab's start before it is opened.
            tryVerify(() => testSupport.requestCount("visitors/search") >= 1, 5000)
            const search = menu.view.pages[1].page
            const settings = menu.view.pages[2].page
            compare(findByName(search, "searchField"), null)
            compare(findByName(settings, "checkinModeSelect"), null)
            compare(findButton(menu.view.pages[3].page, "Ausloggen"), null)
            compare(findButton(menu.view.pages[4].page, "Zum Impressum"), null)

            mouseClick(tab(menu.view, "SEARCH"))
            const searchField = findByName(search, "searchField")
            verify(searchField)
            // The events came while the tab was closed: the select shows them at once.
            verify(findByName(search, "eventSelect"))
            searchField.forceFieldFocus()
            keyClick("y")
            mouseClick(tab(menu.view, "SETTINGS"))
            tryVerify(() => findByName(settings, "checkinModeSelect") !== null)
            compare(findByName(menu.view.pages[3].page, "searchField"), null)
            mouseClick(tab(menu.view, "APP INFOS"))
            verify(findButton(menu.view.pages[4].page, "Zum Impressum"))
            mouseClick(tab(menu.view, "SEARCH"))
            compare(findByName(search, "searchField"), searchField)
            compare(searchField.text, "y")
            // Opening the tab started no second search.
            compare(testSupport.requestCount("visitors/search"), 1)
        }

        function test_newLoginStartsOnCheckin() {
            const context = testSupport.freshContext()
            testSupport.storeValidSession()
            const app = createTemporaryObject(appComponent, root, { context: context })
            tryVerify(() => app.gate.authCheckState.loggedIn)
            let menu = app.gate.currentPage
            mouseClick(tab(menu.view, "ACCOUNT"))
            compare(menu.view.currentIndex, 3)
            mouseClick(findButton(menu.view.pages[3].page, "Ausloggen"))
            tryVerify(() => !app.gate.authCheckState.loggedIn)
            const login = app.gate.currentPage
            verify(login.loginState !== undefined)
            compare(login.emailField.text, "")

            login.emailField.forceFieldFocus()
            const email = "einlass@tallivo.example"
            for (let i = 0; i < email.length; ++i)
                keyClick(email[i])
            login.passwordField.forceFieldFocus()
            const password = "Einlass-Demo-2025"
            for (let i = 0; i < password.length; ++i)
                keyClick(password[i])
            keyClick(Qt.Key_Return)
            tryVerify(() => app.gate.authCheckState.loggedIn)
            menu = app.gate.currentPage
            compare(menu.view.currentIndex, 0)
            compare(tab(menu.view, "CHECKIN").selected, true)
        }

        // A wedge scanner types without a click first: whenever the CHECKIN tab comes up (start
        // with a stored session, a new login, a return to the tab) its scan field has the keys.
        // Another tab's field keeps them while that tab is shown.
        function test_scanFieldHasTheKeysWhenCheckinComesUp() {
            const context = testSupport.freshContext()
            testSupport.storeValidSession()
            const app = createTemporaryObject(appComponent, root, { context: context })
            tryVerify(() => app.gate.authCheckState.loggedIn)
            let menu = app.gate.currentPage
            let scan = findByName(menu, "scanField")
            tryVerify(() => scan.fieldFocused, 1000, "at start with a stored session")
            keyClick("x")
            compare(scan.text, "x")

            mouseClick(tab(menu.view, "SEARCH"))
            const search = menu.view.pages[1].page
            const searchField = findByName(search, "searchField")
            verify(searchField)
            searchField.forceFieldFocus()
            keyClick("y")
            compare(searchField.text, "y")
            verify(!scan.fieldFocused)
            compare(scan.text, "x")
            mouseClick(tab(menu.view, "CHECKIN"))
            tryVerify(() => scan.fieldFocused, 1000, "back on the CHECKIN tab")
            keyClick("z")
            compare(scan.text, "z")

            mouseClick(tab(menu.view, "ACCOUNT"))
            mouseClick(findButton(menu.view.pages[3].page, "Ausloggen"))
            tryVerify(() => !app.gate.authCheckState.loggedIn)
            const login = app.gate.currentPage
            login.emailField.forceFieldFocus()
            const email = "einlass@tallivo.example"
            for (let i = 0; i < email.length; ++i)
                keyClick(email[i])
            login.passwordField.forceFieldFocus()
            const password = "Einlass-Demo-2025"
            for (let i = 0; i < password.length; ++i)
                keyClick(password[i])
            keyClick(Qt.Key_Return)
            tryVerify(() => app.gate.authCheckState.loggedIn)
            menu = app.gate.currentPage
            scan = findByName(menu, "scanField")
            tryVerify(() => scan.fieldFocused, 1000, "after a log-out and a new login")
            keyClick("q")
            compare(scan.text, "q")
        }

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findByName(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // The menu and its pages go while their requests are still on the way; the answers that
        // arrive later must touch nothing that was freed (the sanitizer build shows it).
        function test_tearDownWithPendingRequests_data() {
            return [{ tag: "log-out", refused: false }, { tag: "refused refresh", refused: true }]
        }

        function test_tearDownWithPendingRequests(data) {
            const context = testSupport.freshContext()
            testSupport.storeValidSession()
            const app = createTemporaryObject(appComponent, root, { context: context })
            tryVerify(() => app.gate.authCheckState.loggedIn)
            tryVerify(() => testSupport.requestCount("apiExtern/events/search") >= 1)
            wait(100)
            const scan = findByName(app.gate.currentPage, "scanField")
            verify(scan)
            if (data.refused) {
                testSupport.respondNextOnce("apiExtern/events/search", 200, "{\"error\":\"invalid_token\"}")
                testSupport.respondNextOnce("auth/oauth/token", 400, "{\"error\":\"invalid_grant\"}")
            }
            const visitorRequests = testSupport.requestCount("visitor")
            scan.text = "https://example.invalid/checkin/TICKET-1"
            scan.submitted(scan.text)
            if (data.refused)
                app.gate.authCheckState.startCheckTokenValidity()
            else
                app.gate.authCheckState.startClearAuthTokenFromLocalStorage()
            tryVerify(() => !app.gate.authCheckState.loggedIn)
            tryVerify(() => app.gate.currentPage.loginState !== undefined)
            // The answers to the discarded pages arrive now.
            wait(500)
            verify(app.gate.currentPage.loginState !== undefined)
        }

        function test_iconsAreBundled_data() {
            return ["qr_code", "search_outlined", "person", "person_2_sharp", "info_outline",
                    "dns_outlined", "check_circle_round", "cancel_round", "arrow_back"]
                .map(name => ({ tag: name, source: "qrc:/icons/" + name + ".svg" }))
        }

        function test_iconsAreBundled(data) {
            const image = createTemporaryQmlObject(
                "import QtQuick; Image { source: \"" + data.source + "\" }", root)
            tryCompare(image, "status", Image.Ready)
            compare(image.sourceSize.width, 24)
        }
    }
}
