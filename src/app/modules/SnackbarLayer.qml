import QtQuick
import QtQuick.Controls
import TallivoScanner

// Draws the banners of one banner host. It lives in the window's overlay, above pages, pushed
// pages and open sheets. Every request gets its own banner at once; a newer one lies on top.
Item {
    id: layer
    required property SnackbarManagerState manager
    // Banners still shown, oldest first.
    readonly property var shownBanners: {
        const list = []
        for (let i = 0; i < children.length; ++i) {
            if (children[i].isBanner === true && !children[i].removed)
                list.push(children[i])
        }
        return list.sort((a, b) => a.z - b.z)
    }
    property int stackCounter: 0

    parent: Overlay.overlay
    anchors.fill: parent
    z: 1000000

    function topmost() {
        const list = shownBanners
        return list.length > 0 ? list[list.length - 1] : null
    }

    Connections {
        target: layer.manager
        function onBannerRequested(message, isError) {
            layer.stackCounter += 1
            bannerComponent.createObject(layer, {
                text: message,
                isError: isError,
                z: layer.stackCounter,
                host: layer
            })
        }
    }

    Component {
        id: bannerComponent
        Banner {}
    }
}
