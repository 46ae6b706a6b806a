import QtQuick
import QtQuick.Controls
import TallivoScanner

// The main menu: five tab pages, all built together when the menu is made and kept alive with it.
Item {
    id: menu
    readonly property AuthCheckState authCheck: AuthCheck.of
    readonly property SnackbarManagerState snackbarManager: SnackbarManager.of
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
        authCheck: menu.authCheck
        snackbarManager: menu.snackbarManager
    }
    SearchPage {
        id: searchPage
        context: menu.context
        authCheck: menu.authCheck
        snackbarManager: menu.snackbarManager
    }
    SettingsPage {
        id: settingsPage
        context: menu.context
        authCheck: menu.authCheck
        snackbarManager: menu.snackbarManager
    }
    AccountPage {
        id: accountPage
        context: menu.context
        authCheck: menu.authCheck
        snackbarManager: menu.snackbarManager
    }
    AboutPage {
        id: aboutPage
        context: menu.context
        authCheck: menu.authCheck
        snackbarManager: menu.snackbarManager
    }
}
