import QtQuick
import QtQuick.Controls.Material
import TallivoScanner

// Lies behind a page's content and fills it: after a result it lights up green or red for about
// 300 ms. Under the content, so that every text keeps its contrast.
//
// Drawn as one opaque rectangle whose colour is the tint already blended over the page's
// background, instead of a translucent rectangle over that background: each frame of the flash
// then fills the page once instead of painting the background and blending the tint over it,
// and the software renderer skips what lies beneath. Blending is linear in the tint's strength,
// so the colours on screen are those of the translucent tint of that strength.
Item {
    id: tint
    objectName: "resultTint"
    property ResultFeedback feedback

    readonly property color successColor: Colors.checkInGreen
    readonly property color failureColor: Colors.checkOutRed
    readonly property real peakOpacity: 0.55
    // What the tint lies on.
    property color baseColor: Material.backgroundColor
    // The colour of the current or last flash.
    property color color: successColor
    // How strongly the tint covers the background, as the opacity of a translucent tint would.
    property real strength: 0

    visible: strength > 0

    function flash(success) {
        flashAnimation.stop()
        color = success ? successColor : failureColor
        flashAnimation.start()
    }

    Connections {
        target: tint.feedback
        function onTintRequested(success) { tint.flash(success) }
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.tint(tint.baseColor, Qt.rgba(tint.color.r, tint.color.g, tint.color.b,
                                               tint.strength))
    }

    SequentialAnimation {
        id: flashAnimation
        NumberAnimation {
            target: tint; property: "strength"; to: tint.peakOpacity
            duration: 60; easing.type: Easing.OutQuad
        }
        PauseAnimation { duration: 90 }
        NumberAnimation {
            target: tint; property: "strength"; to: 0
            duration: 150; easing.type: Easing.InQuad
        }
    }
}
