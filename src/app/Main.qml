import QtQuick
import QtQuick.Controls

ApplicationWindow {
    title: "Tallivo Scanner"
    width: 420
    height: 820
    visible: true
}
