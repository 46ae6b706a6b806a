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
    }
}
