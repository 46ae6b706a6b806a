import QtQuick
import QtQuick.Controls
import TallivoScanner

// The main menu: five tab pages, all made together when the menu is made and kept alive with it.
// What a page does from the start (the SEARCH tab loads the events, the SETTINGS tab reads the
// settings) starts with the menu; a page's view is built when its tab is first opened, so that
// tabs the user never opens cost no memory.
Item {
    id: menu
    readonly property AuthCheckState authCheck: AuthCheck.of
    readonly property AppContext context: authCheck ? authCheck.context : null
    readonly property alias view: view

    CustomMultiPageView {
        id: view
        anchors.fill: parent
        pages: [
            { icon: "qrc:/icons/qr_code.svg", label: "CHECKIN", page: checkInPage },
            { icon: "qrc:/icons/search_outlined.svg", label: "SEARCH", page: searchPage },
            { icon: "qrc:/icons/person.svg", label: "SETTINGS", page: settingsPage },
            { icon: "qrc:/icons/person_2_sharp.svg", label: "ACCOUNT", page: accountPage },
            { icon: "qrc:/icons/info_outline.svg", label: "APP INFOS", page: aboutPage }
        ]
    }

    CheckInPage {
        id: checkInPage
        context: menu.context
    }
    SearchPage {
        id: searchPage
        shown: view.openedPages.indexOf(1) >= 0
        context: menu.context
    }
    SettingsPage {
        id: settingsPage
        shown: view.openedPages.indexOf(2) >= 0
        context: menu.context
    }
    // These two do nothing before they are shown: each is made at its first show.
    Loader {
        id: accountPage
        active: view.openedPages.indexOf(3) >= 0
        function reset() { if (item) item.reset() }
        sourceComponent: AccountPage {
            context: menu.context
        }
    }
    Loader {
        id: aboutPage
        active: view.openedPages.indexOf(4) >= 0
        function reset() { if (item) item.reset() }
        sourceComponent: AboutPage {
            context: menu.context
        }
    }
}
