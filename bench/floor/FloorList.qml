import QtQuick
import QtQuick.Controls

// The floor for scrolling: a plain ListView of 10,000 rows of text, one control per row.
ApplicationWindow {
    width: 420
    height: 820
    visible: true
    title: "Floor list"

    ListView {
        objectName: "floorList"
        anchors.fill: parent
        clip: true
        model: 10000
        delegate: ItemDelegate {
            required property int index
            width: ListView.view.width
            text: "Gast " + (index + 1) + " · Firma " + (index % 400)
        }
    }
}
