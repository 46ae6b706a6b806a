import QtQuick
import QtMultimedia

// The camera's picture on the camera page. A file of its own that the page loads when it opens:
// Qt Multimedia is loaded then, not when the CHECKIN tab that leads to the page is compiled.
VideoOutput {
    fillMode: VideoOutput.PreserveAspectCrop
}
