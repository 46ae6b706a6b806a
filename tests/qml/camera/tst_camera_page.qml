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
        StackView {
            Component.onCompleted: fixture.context.navigator = this
            anchors.fill: parent
            readonly property CheckInPage page: checkInPage
            initialItem: CheckInPage {
                id: checkInPage
                context: fixture.context
            }
        }
    }

    // As in the program: the tab lives in the menu, which goes at a log-out, and the camera page
    // lies over everything in the navigator.
    Component {
        id: menuInNavigatorComponent
        StackView {
            Component.onCompleted: fixture.context.navigator = this
            anchors.fill: parent
            property alias menu: menu
            readonly property CheckInPage page: menu.item
            initialItem: Item {
                Loader {
                    id: menu
                    anchors.fill: parent
                    sourceComponent: CheckInPage {
                        context: fixture.context
                    }
                }
            }
        }
    }

    TestCase {
        name: "CameraPage"
        when: windowShown

        readonly property string ticket: "https://tickets.example/checkin/T1?lang=de"

        function init() {
            verify(fixture.isReady())
            fixture.clearRequests()
        }

        function openCamera(navigator) {
            const button = findChild(navigator.page, "cameraButton")
            verify(button)
            // Not while the last camera page still slides out over the button.
            tryVerify(() => !navigator.busy && button.width > 0 && !isPolishScheduled(button.parent))
            mouseClick(button)
            tryCompare(navigator, "depth", 2)
            tryVerify(() => !navigator.busy)
            return navigator.currentItem
        }

        // A code read by the camera: the page closes, the field shows the ticket as typed, and
        // it is looked up once, as a typed ticket and its Enter are.
        function test_ticketReadOnce() {
            const navigator = createTemporaryObject(appComponent, root)
            const camera = openCamera(navigator)
            compare(camera.objectName, "cameraPage")
            verify(fixture.useStandInCamera(camera.cameraState))
            verify(fixture.showTicket(camera.cameraState, ticket))
            // The camera keeps seeing the ticket while the page closes.
            verify(fixture.showTicket(camera.cameraState, ticket))
            tryCompare(navigator, "depth", 1, 10000)
            const field = findChild(navigator.page, "scanField")
            compare(field.text, ticket)
            tryVerify(() => field.fieldFocused, 1000, "the scan field has the keys")
            tryVerify(() => fixture.requestCount("/T1/checkin") === 1, 5000)
            wait(300)
            compare(fixture.requestCount("/checkin"), 1, "looked up once")
        }

        function snapshot(name) {
            if (fixture.screenshotDir !== "")
                grabImage(root).save(fixture.screenshotDir + "/" + name + ".png")
        }

        function test_layout_data() {
            return [{tag: "320x480", width: 320, height: 480},
                    {tag: "420x820", width: 420, height: 820},
                    {tag: "1920x1080", width: 1920, height: 1080}]
        }

        // With a running camera: the target frame and the hint fit the window at every size.
        function test_layout(data) {
            root.width = data.width
            root.height = data.height
            const navigator = createTemporaryObject(appComponent, root)
            const camera = openCamera(navigator)
            verify(fixture.useStandInCamera(camera.cameraState))
            const frame = findChild(camera, "targetFrame")
            const hint = findChild(camera, "cameraHint")
            tryVerify(() => frame.visible && hint.visible)
            verify(frame.width >= 120, "a target of " + frame.width)
            const top = frame.mapToItem(camera, 0, 0)
            const hintBottom = hint.mapToItem(camera, 0, hint.height).y
            verify(top.x >= 0 && top.x + frame.width <= camera.width, "the frame fits across")
            verify(top.y >= camera.header.height && hintBottom <= camera.height,
                   "frame and hint fit down: " + top.y + ".." + hintBottom + " of " + camera.height)
            snapshot("camera-page-" + data.tag)
            root.width = 420
            root.height = 820
        }

        // A log-out while the camera page is open: the page goes, and a code the camera sees
        // while it slides out is read by nobody (the tab it would go to is gone).
        function test_logOutWithTheCameraOpen() {
            failOnWarning(/TypeError|Cannot call/)
            const navigator = createTemporaryObject(menuInNavigatorComponent, root)
            tryVerify(() => navigator.page !== null)
            const camera = openCamera(navigator)
            const cameraState = camera.cameraState
            verify(fixture.useStandInCamera(cameraState))
            verify(cameraState.isActive)
            navigator.menu.active = false
            verify(!cameraState.isActive, "the camera stopped with the tab")
            fixture.showTicket(cameraState, ticket)
            tryCompare(navigator, "depth", 1)
            wait(300)
            compare(fixture.requestCount("/checkin"), 0)
        }

        // Closed without a code: nothing is sent, the keys are back in the field, and the button
        // opens the page again.
        function test_closedWithoutCode() {
            const navigator = createTemporaryObject(appComponent, root)
            let camera = openCamera(navigator)
            keyClick(Qt.Key_Escape)
            tryCompare(navigator, "depth", 1)
            const field = findChild(navigator.page, "scanField")
            tryVerify(() => field.fieldFocused, 1000, "the scan field has the keys")
            camera = openCamera(navigator)
            mouseClick(findChild(camera, "cameraCloseButton"))
            tryCompare(navigator, "depth", 1)
            tryVerify(() => field.fieldFocused, 1000, "the scan field has the keys again")
            compare(fixture.requestCount("/checkin"), 0)
        }
    }
}
