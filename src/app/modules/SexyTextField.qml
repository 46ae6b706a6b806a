import QtQuick
import QtQuick.Controls
import TallivoScanner

// A single-line text field with a green outline and a label that sits inside the empty field and
// above it once there is text or focus. Usage:
//   SexyTextField { label: "E-Mail"; isPassword: false; autofocus: false; onSubmitted: (text) => ... }
// The screen reads and writes `text`, moves the focus with forceFieldFocus(), and reaches the
// TextField itself through `field`. Without an onSubmitted handler, Enter does nothing.
Item {
    id: root
    required property string label
    property bool isPassword: false
    property bool autofocus: false
    // When the field gains the focus its whole text is selected, so that the next key replaces
    // it (a scan field: a new ticket never lands behind the previous one).
    property bool selectsAllOnFocus: false
    property alias text: field.text
    property alias maximumLength: field.maximumLength
    readonly property alias field: field
    readonly property bool fieldFocused: field.activeFocus
    signal submitted(string text)
    // The user changed the text (not a change made by a binding).
    signal textEdited()

    function forceFieldFocus() {
        field.forceActiveFocus()
    }

    function selectAll() {
        field.selectAll()
    }

    // Puts the text in place of the selection, as typing it would: for a key that reached the
    // screen while the focus was elsewhere.
    function typeText(text) {
        field.remove(field.selectionStart, field.selectionEnd)
        field.insert(field.cursorPosition, text)
        root.textEdited()
    }

    implicitWidth: 200
    implicitHeight: field.implicitHeight + 15

    TextField {
        id: field
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        topInset: 0
        bottomInset: 0
        topPadding: 18
        bottomPadding: 18
        leftPadding: 16
        rightPadding: 16
        implicitHeight: 56
        focus: root.autofocus
        echoMode: root.isPassword ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        passwordMaskDelay: 0
        selectByMouse: true
        persistentSelection: true
        // The e-mail keyboard layout everywhere; no correction or suggestions.
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText
                          | Qt.ImhNoAutoUppercase | (root.isPassword ? Qt.ImhSensitiveData : 0)
        // The drawn label is the floating one below; the placeholder only keeps the field named
        // for assistive technology, which drops the accessible name of a password field.
        placeholderText: root.label
        placeholderTextColor: "transparent"
        Accessible.name: root.label
        Accessible.description: root.label

        background: Rectangle {
            radius: 20
            color: "transparent"
            border.color: Colors.brandGreen
            border.width: field.activeFocus ? 2.0 : 1.2
        }

        onActiveFocusChanged: {
            if (!activeFocus || !root.selectsAllOnFocus)
                return
            field.selectAll()
            // Once more after the event that brought the focus: a click places the cursor after
            // the focus change. Not when a key has changed the text meanwhile.
            const held = field.text
            Qt.callLater(() => {
                // The field may be gone by then (its page closed with the focus in it).
                if (field && field.activeFocus && field.text === held
                        && field.selectedText !== held)
                    field.selectAll()
            })
        }
        onAccepted: root.submitted(field.text)
        onTextEdited: root.textEdited()

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (point) => {
                // Made at the right click and gone once closed: a menu kept with every field
                // would follow each key typed into it (its items' states), also at the door.
                if (!root.contextMenu) {
                    const menu = Qt.createComponent("FieldContextMenu.qml").createObject(field, {
                        field: field,
                        isPassword: root.isPassword
                    })
                    if (!menu)
                        return
                    menu.closed.connect(() => {
                        if (root.contextMenu === menu)
                            root.contextMenu = null
                    })
                    root.contextMenu = menu
                }
                root.contextMenu.popup(field, point.position)
            }
        }
    }

    // The open context menu (a FieldContextMenu), if any.
    property QtObject contextMenu: null

    // The label: inside the empty field, above the outline once the field has text or focus.
    Label {
        id: floatingLabel
        readonly property bool raised: field.activeFocus || field.length > 0 || field.preeditText.length > 0
        text: root.label
        color: Qt.rgba(0, 0, 0, 0.6)
        x: field.x + (raised ? 12 : field.leftPadding)
        y: raised ? field.y - height / 2 : field.y + (field.height - height) / 2
        font.pixelSize: raised ? 12 : 16
        leftPadding: raised ? 4 : 0
        rightPadding: raised ? 4 : 0
        background: Rectangle {
            color: "white"
            visible: floatingLabel.raised
        }
        Accessible.ignored: true

        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
    }
}
