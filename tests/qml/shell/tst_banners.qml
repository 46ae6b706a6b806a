import QtQuick
import QtQuick.Controls
import QtTest
import TallivoScanner

Item {
    id: root
    width: 420
    height: 820

    Component {
        id: hostComponent
        SnackbarManager {
            id: host
            anchors.fill: parent
            property alias bannerLayer: layer
            property alias sheet: sheet
            SnackbarLayer {
                id: layer
                manager: host.snackbarManagerState
            }
            Drawer {
                id: sheet
                edge: Qt.BottomEdge
                width: parent.width
                height: 300
            }
            Item {
                id: inside
                objectName: "inside"
                function lookup() { return SnackbarManager.of }
            }
        }
    }

    TestCase {
        name: "Banners"
        when: windowShown

        function test_newerOnTopEachLeavesAfterItsOwnTime() {
            const host = createTemporaryObject(hostComponent, root)
            const banners = host.snackbarManagerState
            banners.showSnackBar("Fehler", true)
            wait(500)
            banners.showSnackBar("Hinweis")
            compare(host.bannerLayer.shownBanners.length, 2)
            const older = host.bannerLayer.shownBanners[0]
            const newer = host.bannerLayer.shownBanners[1]
            compare(older.text, "Fehler")
            verify(Qt.colorEqual(older.color, "#FF0039"))
            compare(newer.text, "Hinweis")
            verify(Qt.colorEqual(newer.color, "#BDBDBD"), "grey without isError")
            verify(newer.z > older.z)
            compare(newer.radius, 20)
            // The older one, covered, goes at its own 3 s without sliding; the newer one follows.
            tryVerify(() => host.bannerLayer.shownBanners.length === 1, 3200)
            compare(host.bannerLayer.shownBanners[0].text, "Hinweis")
            tryVerify(() => host.bannerLayer.shownBanners.length === 0, 2000)
        }

        function test_bannersLieOverOpenSheets() {
            const host = createTemporaryObject(hostComponent, root)
            host.sheet.open()
            tryCompare(host.sheet, "opened", true)
            host.snackbarManagerState.showSnackBar("Über allem")
            const banner = host.bannerLayer.shownBanners[0]
            tryCompare(banner, "y", banner.restingY, 1500)
            // The sheet's own item and the banners share the window's overlay; banners lie above.
            const sheetItem = host.sheet.contentItem.parent
            compare(host.bannerLayer.parent, sheetItem.parent)
            verify(host.bannerLayer.z > sheetItem.z)
        }

        function test_verticalSwipeDismisses() {
            const host = createTemporaryObject(hostComponent, root)
            host.snackbarManagerState.showSnackBar("Wisch mich")
            const banner = host.bannerLayer.shownBanners[0]
            tryCompare(banner, "y", banner.restingY, 1500)
            mouseDrag(banner, banner.width / 2, banner.height / 2, 0, -60)
            tryVerify(() => host.bannerLayer.shownBanners.length === 0, 1000)
        }

        function test_lookupOutsideAHostIsATypeError() {
            const host = createTemporaryObject(hostComponent, root)
            const inside = host.children[host.children.length - 1]
            compare(inside.lookup(), host.snackbarManagerState)
            const outside = createTemporaryQmlObject(
                "import QtQuick; import TallivoScanner; Item { function lookup() { return SnackbarManager.of } }",
                root)
            let error = null
            try {
                outside.lookup()
            } catch (e) {
                error = e
            }
            verify(error instanceof TypeError, String(error))
            const gateless = createTemporaryQmlObject(
                "import QtQuick; import TallivoScanner; Item { function lookup() { return AuthCheck.of } }",
                root)
            error = null
            try {
                gateless.lookup()
            } catch (e) {
                error = e
            }
            verify(error instanceof TypeError, String(error))
        }
    }
}
