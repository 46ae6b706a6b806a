import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TallivoScanner

// A titled drop-down that keeps its own choice and reports every choice through `changed`.
// `initialValue` is read once, when the control is created; later values are ignored.
Column {
    id: root

    required property string initialValue
    // Entries: [{ value: "…", text: "…" }, …]; an entry without a text value cannot be chosen.
    required property var entries
    property string title: ""
    property string description: ""
    readonly property alias currentValue: selectState.currentValue

    signal changed(string value)

    spacing: 0

    CustomSelectState {
        id: selectState
        initialValue: root.initialValue
        entries: root.entries
        onChanged: value => root.changed(value)
    }

    Label {
        visible: root.title !== ""
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 24
        font.bold: true
    }
    Item {
        visible: root.title !== ""
        width: 1
        height: 8
    }

    ComboBox {
        id: combo
        // Flat: the drop-down without the underline or frame around the shown choice.
        flat: true
        width: Math.min(implicitWidth, root.width)
        model: root.entries
        textRole: "text"
        implicitContentWidthPolicy: ComboBox.WidestText
        currentIndex: selectState.currentIndex
        Accessible.name: root.title !== "" ? root.title : displayText

        // The style's flat background lights a ripple when pressed, focused or hovered. Its
        // ripple is a circle as wide as the drop-down's diagonal, clipped to it, and the software
        // renderer keeps that circle as an image (300 KB for a drop-down 280 wide) for as long as
        // the drop-down exists. The same light without the circle; the keyboard focus also draws
        // a frame, which a faint tint alone does not show.
        background: Rectangle {
            implicitWidth: 120
            implicitHeight: combo.Material.buttonHeight
            color: combo.pressed || combo.visualFocus || combo.hovered ? combo.Material.rippleColor
                                                                       : "transparent"
            border.width: combo.visualFocus ? 2 : 0
            border.color: combo.Material.accentColor
        }

        // Opens the list from the keyboard as desktop drop-downs do: Space (the toolkit's own),
        // Enter or Return, Alt+Down or Alt+Up. With the list open, the keys are the toolkit's:
        // the arrows move, Enter, Return or Space picks, Escape closes. Enter opens on its
        // release, as Space does: the toolkit takes the release of Enter on an open list as a
        // pick of the highlighted entry.
        property bool opensOnEnterRelease: false
        Keys.onPressed: event => {
            if (combo.popup.visible)
                return
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            const altArrow = (event.modifiers & Qt.AltModifier)
                             && (event.key === Qt.Key_Down || event.key === Qt.Key_Up)
            if (enter) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    combo.opensOnEnterRelease = true
            } else if (altArrow) {
                event.accepted = true
                combo.popup.open()
            }
        }
        Keys.onReleased: event => {
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            if (!enter || !combo.opensOnEnterRelease)
                return
            event.accepted = true
            if (event.isAutoRepeat)
                return
            combo.opensOnEnterRelease = false
            combo.popup.open()
        }
        onActiveFocusChanged: opensOnEnterRelease = false

        delegate: MenuItem {
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : implicitWidth
            text: modelData.text
            highlighted: combo.highlightedIndex === index
            hoverEnabled: combo.hoverEnabled
        }

        onActivated: index => {
            selectState.choose(index)
            // The drop-down moves its own index on a pick; the state decides what stays shown.
            combo.currentIndex = Qt.binding(() => selectState.currentIndex)
        }
    }

    Item {
        visible: root.description !== ""
        width: 1
        height: 8
    }
    Label {
        visible: root.description !== ""
        width: root.width
        text: root.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Colors.secondaryText
        font.pixelSize: 16
    }
}
