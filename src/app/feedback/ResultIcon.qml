import QtQuick
import QtQuick.Controls.impl

// The large icon of a result view. A view is hidden until its result comes, and many never come
// (a door that only scans never sees the search's result icons), so the icon is read and coloured
// at its first showing, not when the page is made; after that it stays, so that each later result
// shows it at once.
IconImage {
    id: icon
    // The icon's file; shown once this item has been visible.
    property url iconSource
    property bool shown: false

    source: shown ? iconSource : ""
    sourceSize.width: 200
    sourceSize.height: 200
    onVisibleChanged: if (visible) shown = true
    Component.onCompleted: if (visible) shown = true
}
