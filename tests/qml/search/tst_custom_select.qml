import QtQuick
import QtQuick.Controls
import QtTest
import TallivoScanner

Item {
    id: root
    width: 420
    height: 600

    property string ownerValue: "b"
    property var ownerEntries: [
        { value: "a", text: "   Erstes" },
        { text: "   Ohne Wert" },
        { value: "b", text: "   Zweites" }
    ]

    Component {
        id: plainSelect
        CustomSelect {
            width: root.width
            initialValue: root.ownerValue
            entries: root.ownerEntries
        }
    }

    Component {
        id: titledSelect
        CustomSelect {
            width: root.width
            initialValue: "a"
            entries: root.ownerEntries
            title: "Titel"
            description: "Beschreibung"
        }
    }

    TestCase {
        name: "CustomSelect"
        when: windowShown

        function comboIn(select) {
            for (let i = 0; i < select.children.length; ++i) {
                if (select.children[i] instanceof ComboBox)
                    return select.children[i]
            }
            return null
        }
        function pick(combo, index) {
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            const list = combo.popup.contentItem
            tryVerify(() => list.itemAtIndex(index) !== null)
            mouseClick(list.itemAtIndex(index))
            tryVerify(() => !combo.popup.visible)
        }

        SignalSpy {
            id: changedSpy
            signalName: "changed"
        }

        // Space, Enter, Return, Alt+Down and Alt+Up open the list and choose nothing; with the
        // list open the arrows move and Return picks, Escape closes without a choice.
        function test_keyboardOpens_data() {
            return [
                { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier },
                { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier },
                { tag: "Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
                { tag: "Alt+Down", key: Qt.Key_Down, modifiers: Qt.AltModifier },
                { tag: "Alt+Up", key: Qt.Key_Up, modifiers: Qt.AltModifier }
            ]
        }

        function test_keyboardOpens(data) {
            root.ownerValue = "b"
            const select = createTemporaryObject(plainSelect, root)
            changedSpy.clear()
            changedSpy.target = select
            const combo = comboIn(select)
            combo.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key, data.modifiers)
            tryVerify(() => combo.popup.opened)
            compare(changedSpy.count, 0)
            compare(select.currentValue, "b")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !combo.popup.visible)
            compare(changedSpy.count, 0)

            keyClick(data.key, data.modifiers)
            tryVerify(() => combo.popup.opened)
            keyClick(Qt.Key_Up) // the entry without value
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryVerify(() => !combo.popup.visible)
            compare(changedSpy.count, 1)
            compare(changedSpy.signalArguments[0][0], "a")
            compare(combo.displayText, "   Erstes")
        }

        function test_withoutTitleOnlyTheDropDown() {
            const select = createTemporaryObject(plainSelect, root)
            const combo = comboIn(select)
            compare(select.height, combo.height)
            compare(combo.displayText, "   Zweites")

            const titled = createTemporaryObject(titledSelect, root)
            verify(titled.height > comboIn(titled).height + 16)
        }

        function test_ownerCannotPushAChoice() {
            root.ownerValue = "b"
            const select = createTemporaryObject(plainSelect, root)
            root.ownerValue = "a"
            compare(select.currentValue, "b")
            compare(comboIn(select).displayText, "   Zweites")
            root.ownerValue = "b"
        }

        function test_everyPickIsReported() {
            const select = createTemporaryObject(plainSelect, root)
            changedSpy.clear()
            changedSpy.target = select
            const combo = comboIn(select)
            pick(combo, 2) // already chosen
            tryCompare(changedSpy, "count", 1)
            compare(changedSpy.signalArguments[0][0], "b")
            pick(combo, 0)
            tryCompare(changedSpy, "count", 2)
            compare(changedSpy.signalArguments[1][0], "a")
            compare(combo.displayText, "   Erstes")

            // An entry without value: nothing changes, nothing is reported.
            pick(combo, 1)
            tryVerify(() => !combo.popup.opened)
            compare(changedSpy.count, 2)
            compare(select.currentValue, "a")
            compare(combo.displayText, "   Erstes")
        }
    }
}
