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
            objectName: "navigator"
            anchors.fill: parent
            readonly property CheckInPage page: checkInPage
            initialItem: CheckInPage {
                id: checkInPage
                context: fixture.context
                authCheck: fixture.authCheck
                snackbarManager: fixture.snackbarManager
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
