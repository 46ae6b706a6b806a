import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The body of a bottom sheet: its children in a centred column, scrollable when they do not fit.
// Its height is 40 + 60 for each child.
Item {
    id: root
    default property alias content: column.data
    // Children that take room; a Repeater that makes them takes none.
    readonly property int count: {
        let n = 0
        for (let i = 0; i < column.children.length; ++i) {
            if (column.children[i].implicitHeight > 0)
                ++n
        }
        return n
    }

    implicitHeight: 40 + 60 * count
    height: implicitHeight

    Flickable {
        id: flickable
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.topMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 20
        contentHeight: column.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: flickable.width
            y: Math.max(0, (flickable.height - implicitHeight) / 2)
            spacing: 0
        }
    }
}
