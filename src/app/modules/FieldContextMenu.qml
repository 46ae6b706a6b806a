import QtQuick
import QtQuick.Controls

// The context menu of a SexyTextField's text field: cut, copy, paste and select all. A field
// makes it at a right click; it ends itself once closed. Its own file, so that a screen with
// fields does not compile a menu before anyone asks for one.
Menu {
    id: menu
    required property TextInput field
    // Cut and copy stay off in a password field.
    property bool isPassword: false

    title: "Context menu"
    onClosed: menu.destroy()

    MenuItem {
        text: "Cut"
        enabled: menu.field.selectedText.length > 0 && !menu.isPassword
        onTriggered: menu.field.cut()
    }
    MenuItem {
        text: "Copy"
        enabled: menu.field.selectedText.length > 0 && !menu.isPassword
        onTriggered: menu.field.copy()
    }
    MenuItem {
        text: "Paste"
        enabled: menu.field.canPaste
        onTriggered: menu.field.paste()
    }
    MenuItem {
        text: "Select All"
        enabled: menu.field.length > 0
        onTriggered: menu.field.selectAll()
    }
}
