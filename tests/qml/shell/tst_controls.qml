import QtQuick
import QtQuick.Controls
import QtTest
import TallivoScanner

Item {
    id: root
    width: 420
    height: 820

    Component {
        id: modalComponent
        CustomBottomModal {
            width: 400
            property alias buttons: repeater.model
            Repeater {
                id: repeater
                model: 2
                CustomButton { text: "B" + index; color: "#BDBDBD" }
            }
        }
    }

    // A sheet as the login screen makes it: a drawer that follows its host's width and holds a
    // bottom modal whose buttons a Repeater makes from a list that is replaced later.
    Component {
        id: sheetHostComponent
        Item {
            id: sheetHost
            property alias sheet: sheet
            property alias body: body
            property var names: ["Test", "Produktiv"]
            Drawer {
                id: sheet
                edge: Qt.BottomEdge
                width: sheetHost.width
                height: body.height
                CustomBottomModal {
                    id: body
                    width: parent.width
                    Repeater {
                        model: names
                        CustomButton { text: modelData; color: "#BDBDBD" }
                    }
                }
            }
        }
    }

    Component {
        id: fieldComponent
        SexyTextField {
            width: 300
            label: "Passwort"
            isPassword: true
        }
    }

    Component {
        id: buttonComponent
        CustomButton {
            width: 300
            text: "Einloggen"
            color: "#00C853"
            property int presses: 0
            onPressed: ++presses
        }
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function test_bottomModalHeight_data() {
            return [{ tag: "two", count: 2, height: 160 }, { tag: "five", count: 5, height: 340 }]
        }

        function test_bottomModalHeight(data) {
            const modal = createTemporaryObject(modalComponent, root, { buttons: data.count })
            compare(modal.height, data.height)
        }

        // The buttons are made anew while the sheet has never been open, then the width changes
        // (a window resized or maximised): the sheet must lay out only the buttons that exist.
        function test_unopenedSheetFollowsTheWidthAfterItsButtonsWereRemade() {
            const host = createTemporaryObject(sheetHostComponent, root, { width: 400, height: 800 })
            host.names = ["Test", "Produktiv", "Lokal"]
            wait(0) // the replaced buttons are deleted later
            host.width = 401
            host.width = 320
            compare(host.body.count, 3)
            compare(host.body.height, 40 + 3 * 60)

            host.sheet.open()
            tryVerify(() => host.sheet.opened)
            host.width = 380
            tryCompare(host.sheet, "width", 380)
            const shown = []
            for (let i = 0; i < host.body.content.length; ++i) {
                const child = host.body.content[i]
                if (child.text !== undefined)
                    shown.push(child.text + " " + child.width)
            }
            compare(shown, ["Test 355", "Produktiv 355", "Lokal 355"])
        }

        function test_passwordFieldMasksAndIgnoresEnter() {
            const field = createTemporaryObject(fieldComponent, root)
            let submitted = 0
            field.forceFieldFocus()
            keyClick("a")
            keyClick("b")
            keyClick("c")
            keyClick(Qt.Key_Return)
            compare(field.text, "abc")
            compare(field.field.displayText, "•••")
            compare(field.field.Accessible.name, "Passwort")
            verify(field.field.inputMethodHints & Qt.ImhNoPredictiveText)
            compare(field.field.background.border.width, 2.0)
            field.field.focus = false
            compare(field.field.background.border.width, 1.2)
        }

        // The context menu is made at a right click (its own file, compiled then), acts on its
        // field, keeps cut and copy off in a password field, and is gone once closed.
        function test_contextMenu_data() {
            return [{ tag: "plain", isPassword: false }, { tag: "password", isPassword: true }]
        }

        function test_contextMenu(data) {
            const field = createTemporaryObject(fieldComponent, root, { isPassword: data.isPassword })
            field.text = "abc"
            verify(!field.contextMenu)
            mouseClick(field.field, 20, field.field.height / 2, Qt.RightButton)
            tryVerify(() => field.contextMenu && field.contextMenu.opened)
            const menu = field.contextMenu
            const items = {}
            for (let i = 0; i < menu.count; ++i)
                items[menu.itemAt(i).text] = menu.itemAt(i)
            compare(Object.keys(items), ["Cut", "Copy", "Paste", "Select All"])
            verify(items["Select All"].enabled)
            items["Select All"].triggered()
            compare(field.field.selectedText, "abc")
            compare(items["Cut"].enabled, !data.isPassword)
            compare(items["Copy"].enabled, !data.isPassword)
            menu.close()
            tryVerify(() => field.contextMenu === null)
        }

        function test_buttonShape() {
            const button = createTemporaryObject(buttonComponent, root)
            compare(button.button.height >= 50, true)
            compare(button.height, button.button.height + 10)
            compare(button.button.background.radius, 20)
            compare(button.button.font.pixelSize, 18)
            compare(button.button.Accessible.name, "Einloggen")
            mouseClick(button)
            compare(button.presses, 1)
        }

        // Every fill a screen gives a button: its label reads at 4.5:1 at least.
        function test_buttonLabelContrast_data() {
            return ["brandGreen", "inactiveGrey", "checkInGreen", "checkOutRed", "printBlue",
                    "neutralGrey", "alertRed"].map(name => ({ tag: name, fill: Colors[name] }))
        }

        function test_buttonLabelContrast(data) {
            const button = createTemporaryObject(buttonComponent, root, { color: data.fill })
            const label = button.button.contentItem
            verify(Colors.contrast(label.color, data.fill) >= 4.5,
                   "contrast " + Colors.contrast(label.color, data.fill).toFixed(2))
        }

        function test_pendingButtonShowsItAndStaysNamed() {
            const button = createTemporaryObject(buttonComponent, root, { busy: true })
            const indicator = findChild(button, "busyIndicator")
            verify(indicator.visible && indicator.running)
            compare(button.button.Accessible.name, "Einloggen")
            button.busy = false
            verify(!indicator.visible)
        }
    }
}
