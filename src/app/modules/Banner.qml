import QtQuick
import QtQuick.Controls
import TallivoScanner

// One transient banner: slides in from the top, stays 3 s from its request, then slides out; a
// vertical swipe removes it earlier. A banner covered by a newer one is removed without sliding.
Rectangle {
    id: banner
    readonly property bool isBanner: true
    required property Item host
    property alias text: message.text
    property bool isError: false
    property bool removed: false
    readonly property real margin: 10
    readonly property real restingY: margin

    color: isError ? Colors.alertRed : Colors.inactiveGrey
    radius: 20
    x: margin
    width: parent ? parent.width - 2 * margin : 0
    height: message.implicitHeight + 28

    Component.onCompleted: {
        y = -height - margin
        slideIn.start()
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    Label {
        id: message
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: Colors.textOn(banner.color)
    }

    function remove() {
        if (removed)
            return
        removed = true
        destroy()
    }

    function expire() {
        if (removed)
            return
        if (host.topmost() === banner) {
            removed = true
            slideOut.start()
        } else {
            remove()
        }
    }

    Timer {
        interval: 3000
        running: true
        onTriggered: banner.expire()
    }

    NumberAnimation {
        id: slideIn
        target: banner
        property: "y"
        to: banner.restingY
        duration: 1000
        easing.type: Easing.OutCubic
    }

    SequentialAnimation {
        id: slideOut
        NumberAnimation {
            target: banner
            property: "y"
            to: -banner.height - banner.margin
            duration: 1000
            easing.type: Easing.OutCubic
        }
        ScriptAction { script: banner.destroy() }
    }

    SequentialAnimation {
        id: swipeAway
        property real toY: 0
        NumberAnimation {
            target: banner
            property: "y"
            to: swipeAway.toY
            duration: 150
        }
        ScriptAction { script: banner.destroy() }
    }

    DragHandler {
        id: swipe
        xAxis.enabled: false
        onActiveChanged: {
            if (active) {
                slideIn.stop()
                return
            }
            if (banner.removed)
                return
            const moved = banner.y - banner.restingY
            if (Math.abs(moved) > banner.height / 4) {
                banner.removed = true
                swipeAway.toY = moved < 0 ? -banner.height - banner.margin
                                          : banner.host.height
                swipeAway.start()
            } else {
                banner.y = banner.restingY
            }
        }
    }
}
