/*
 * Takes frames from a video sink, has a worker thread read them and reports each text. scanFrame()
 * copies the pixels and queues them to the worker; its done() signal comes back queued to
 * onWorkerDone() on the scanner's own thread. m_busy is set at the hand-over and cleared on the
 * return, so at most one image is under way.
 */
#include "frame_scanner.h"

#include "barcode_reader.h"
#include "scan_image.h"

#include <QVariant>
#include <QVideoFrame>
#include <QVideoSink>

namespace tallivo {

namespace {

// Null for an object without a usable `videoSink` property, which detaches the scanner from its
// former sink.
QVideoSink *sinkOf(QObject *output) {
    if (!output)
        return nullptr;
    if (auto *sink = qobject_cast<QVideoSink *>(output))
        return sink;
    return output->property("videoSink").value<QVideoSink *>();
}

} // namespace

class FrameScanWorker : public QObject {
    Q_OBJECT
public:
    void scan(const ScanImage &image) { emit done(readTicketCode(image)); }

signals:
    void done(const QString &text);
};

FrameScanner::FrameScanner(QObject *parent)
    : QObject(parent)
    , m_worker(new FrameScanWorker) {
    m_thread.setObjectName(QStringLiteral("frame scanner"));
    m_worker->moveToThread(&m_thread);
    // The worker has no parent, as moveToThread() requires; it is deleted when its thread
    // finishes.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &FrameScanWorker::done, this, &FrameScanner::onWorkerDone);
    m_thread.start();
}

FrameScanner::~FrameScanner() {
    setVideoSink(nullptr);
    m_thread.quit();
    m_thread.wait();
}

void FrameScanner::setVideoSink(QVideoSink *sink) {
    if (m_sink == sink)
        return;
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    if (m_sink)
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &FrameScanner::scanFrame);
}

void FrameScanner::setVideoOutput(QObject *output) {
    setVideoSink(sinkOf(output));
}

void FrameScanner::scanFrame(const QVideoFrame &frame) {
    if (m_paused)
        return;
    // Checked before the pixels are copied, so a dropped frame costs next to nothing. Frames
    // skipped while paused are not counted.
    if (m_busy) {
        ++m_dropped;
        return;
    }
    std::optional<ScanImage> image = scanImageFromFrame(frame);
    if (!image)
        return;
    // Set only once there is an image: without one no done() would follow to clear it, and every
    // later frame would be dropped.
    m_busy = true;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, image = std::move(*image)] { worker->scan(image); },
        Qt::QueuedConnection);
}

void FrameScanner::onWorkerDone(const QString &text) {
    m_busy = false;
    emit frameScanned(text);
}

} // namespace tallivo

#include "frame_scanner.moc"
