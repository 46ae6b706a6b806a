import QtQuick
import QtQuick.Controls

// The floor window: the least a Qt Quick Controls program does to take a key press and show an
// answer. Benchmarks set `result` and time the frame that shows it.
ApplicationWindow {
    id: window
    width: 420
    height: 820
    visible: true
    title: "Floor"

    property string result: ""
    signal submitted(string text)

    Column {
        x: 15
        y: 15
        width: window.width - 30
        spacing: 16

        TextField {
            objectName: "floorField"
            width: parent.width
            focus: true
            placeholderText: "Scanner Input"
            onAccepted: window.submitted(text)
        }
        Label {
            objectName: "floorResult"
            text: window.result
            font.pixelSize: 24
            font.bold: true
        }
    }
}
