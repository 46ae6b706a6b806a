import QtQuick
import QtQuick.Controls

// The body of a bottom sheet: its children in a centred column, scrollable when they do not fit.
// Its height is 40 + 60 for each child.
//
// The column is a positioner, not a ColumnLayout: a sheet's content lives in a popup that has no
// window until it first opens, and a Qt Quick layout without a window never drops the children a
// Repeater destroys (its item list is only refreshed when it is polished). The next change of the
// sheet's width then made the layout lay out destroyed items, and the program crashed.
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
        contentHeight: column.height
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: flickable.width
            y: Math.max(0, (flickable.height - height) / 2)
            spacing: 0
            // Every child spans the column, as the full-width buttons of a sheet do.
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(() => column.width)
            }
        }
    }
}
