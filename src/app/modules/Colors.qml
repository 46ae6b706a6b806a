pragma Singleton
import QtQuick

// The program's colours in one place. The fills are the door's look; a text on a fill takes
// whichever of black and white reads better on it, so that every label keeps a contrast of at
// least 4.5:1 (white on the light greens and greys of the buttons did not).
QtObject {
    readonly property color brandGreen: "#00C853"   // the brand: outlines, the chosen environment
    readonly property color inactiveGrey: "#BDBDBD" // not chosen; grey banners
    readonly property color checkInGreen: "#4CAF50"
    readonly property color checkOutRed: "#F44336"
    readonly property color printBlue: "#2196F3"
    readonly property color neutralGrey: "#9E9E9E"
    readonly property color alertRed: "#FF0039"     // red banners
    readonly property color alertText: "#D50032"    // a warning as text on white
    readonly property color secondaryText: "#757575" // hints on white

    // WCAG's relative luminance of a colour.
    function luminance(c) {
        function channel(v) {
            return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }

    function contrast(a, b) {
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // Black or white, whichever stands out more on the fill.
    function textOn(fill) {
        return contrast(fill, "white") >= contrast(fill, "black") ? "white" : "black"
    }
}
