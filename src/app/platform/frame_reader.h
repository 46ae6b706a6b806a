#pragma once

class QObject;

namespace tallivo {

// Reads ticket codes from the frames a video output shows. What it reads goes to the callback it
// was made with, on the thread that made it.
class FrameReader {
public:
    virtual ~FrameReader() = default;
    // The page's VideoOutput (or any object with a `videoSink` property, or a QVideoSink); not
    // owned, and may go first.
    virtual void setVideoOutput(QObject *output) = 0;
    // While paused, frames are not read (a result is already on its way).
    virtual void setPaused(bool paused) = 0;
};

} // namespace tallivo
