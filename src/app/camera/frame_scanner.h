#pragma once

#include "platform/frame_reader.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVideoSink>

class QVideoFrame;

namespace tallivo {

struct ScanImage;
class FrameScanWorker;

// Reads ticket codes from the frames a QVideoSink shows, one frame at a time on a worker thread
// of its own. A frame that arrives while the worker reads is dropped: a camera delivers the
// same code again a moment later, and a queue would only add latency. Destroying the scanner
// waits for the frame in hand, so no result outlives it.
class FrameScanner : public QObject, public FrameReader {
    Q_OBJECT
public:
    explicit FrameScanner(QObject *parent = nullptr);
    ~FrameScanner() override;

    QVideoSink *videoSink() const { return m_sink; }
    void setVideoSink(QVideoSink *sink);
    void setVideoOutput(QObject *output) override;

    void setPaused(bool paused) override { m_paused = paused; }
    bool isBusy() const { return m_busy; }
    int droppedFrames() const { return m_dropped; }

    void scanFrame(const QVideoFrame &frame);

signals:
    // After every frame read, with an empty text when it held no code.
    void frameScanned(const QString &text);

private:
    void onWorkerDone(const QString &text);

    QPointer<QVideoSink> m_sink;
    QThread m_thread;
    FrameScanWorker *m_worker = nullptr;
    bool m_busy = false;
    bool m_paused = false;
    int m_dropped = 0;
};

} // namespace tallivo
