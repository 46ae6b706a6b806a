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
        // the drop-down exists. The same light without the circle:
        background: Rectangle {
            implicitWidth: 120
            implicitHeight: combo.Material.buttonHeight
            color: combo.pressed || combo.visualFocus || combo.hovered ? combo.Material.rippleColor
                                                                       : "transparent"
        }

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
