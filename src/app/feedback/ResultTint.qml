import QtQuick
import TallivoScanner

// Lies behind a page's content and fills it: after a result it lights up green or red for about
// 300 ms. Under the content, so that every text keeps its contrast.
Rectangle {
    id: tint
    objectName: "resultTint"
    property ResultFeedback feedback

    readonly property color successColor: "#4CAF50"
    readonly property color failureColor: "#F44336"
    readonly property real peakOpacity: 0.55

    color: successColor
    opacity: 0
    visible: opacity > 0

    function flash(success) {
        flashAnimation.stop()
        color = success ? successColor : failureColor
        flashAnimation.start()
    }

    Connections {
        target: tint.feedback
        function onTintRequested(success) { tint.flash(success) }
    }

    SequentialAnimation {
        id: flashAnimation
        NumberAnimation {
            target: tint; property: "opacity"; to: tint.peakOpacity
            duration: 60; easing.type: Easing.OutQuad
        }
        PauseAnimation { duration: 90 }
        NumberAnimation {
            target: tint; property: "opacity"; to: 0
            duration: 150; easing.type: Easing.InQuad
        }
    }
}
