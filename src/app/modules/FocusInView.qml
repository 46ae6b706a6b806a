import QtQuick

// Keeps the control with the keyboard focus in view on a scrolled page: the focus moved by Tab to
// a control below or above the visible part scrolls the page to it, so that a user without a
// mouse sees what the next key acts on (and a drop-down opens beside its own control).
Item {
    id: root
    // The page's Flickable; controls outside its content are left alone.
    required property Flickable flickable
    // Room kept between the control and the visible part's edge.
    property real margin: 15

    // Scrolls the least that shows the item, which must lie in the flickable's content.
    function show(item) {
        const content = root.flickable.contentItem
        if (!item || !item.visible || !root.isIn(item, content))
            return
        const view = root.flickable
        const top = item.mapToItem(content, 0, 0).y
        const bottom = top + item.height
        if (top < view.contentY)
            view.contentY = Math.max(0, top - root.margin)
        else if (bottom > view.contentY + view.height)
            view.contentY = Math.max(0, Math.min(view.contentHeight - view.height,
                                                 bottom + root.margin - view.height))
    }

    function isIn(item, ancestor) {
        for (let parent = item.parent; parent; parent = parent.parent) {
            if (parent === ancestor)
                return true
        }
        return false
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.show(root.Window.window.activeFocusItem)
        }
    }
}
