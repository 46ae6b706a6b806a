// A camera frame (1280x720, NV12 and YUV420P as cameras deliver them) holding a ticket's QR code,
// read through the program's pipeline (QVideoSink -> FrameScanner -> worker thread -> text)
// against ZXing::ReadBarcode alone on the same frame's luminance plane with the same hints.
//
//   bench_camera_scan [rounds]
//
// The two alternate (ABBA) in one process. Then the frames per second the pipeline sustains when
// a camera delivers faster than it reads (frames with a code, and frames without one, which
// cost a second, inverted pass), and the time the GUI thread spends per frame.

#include "camera/barcode_reader.h"
#include "camera/frame_scanner.h"
#include "camera/scan_image.h"
#include "camera_frames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QVideoSink>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace tallivo;
using namespace tallivo::camera_test;

namespace {

using Clock = std::chrono::steady_clock;
const QString ticket = QStringLiteral("https://app.tallivo.invalid/checkin/T1?src=mail");

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Two frames of the same picture: a sink passes on only a frame other than the one it shows, so
// they take turns.
struct FramePair {
    QVideoFrame frames[2];
    int next = 0;
    const QVideoFrame &take() { return frames[next++ % 2]; }
};

// Frame shown to the sink until its text comes back.
double throughPipeline(QVideoSink &sink, FrameScanner &scanner, const QVideoFrame &frame,
                       bool &ok) {
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, [&] {
        ok = false;
        loop.quit();
    });
    QString text;
    const auto connection =
        QObject::connect(&scanner, &FrameScanner::frameScanned, &loop, [&](const QString &read) {
            text = read;
            loop.quit();
        });
    const auto start = Clock::now();
    sink.setVideoFrame(frame);
    loop.exec();
    const double ms = msSince(start);
    QObject::disconnect(connection);
    ok = ok && text == ticket;
    return ms;
}

double zxingAlone(const QVideoFrame &frame, const ZXing::DecodeHints &hints, bool &ok) {
    QVideoFrame mapped = frame;
    mapped.map(QVideoFrame::ReadOnly);
    const auto start = Clock::now();
    const ZXing::Result result =
        ZXing::ReadBarcode({mapped.bits(0), mapped.width(), mapped.height(),
                            ZXing::ImageFormat::Lum, mapped.bytesPerLine(0)},
                           hints);
    const double ms = msSince(start);
    mapped.unmap();
    ok = ok && QString::fromStdString(result.text()) == ticket;
    return ms;
}

// Frames shown as fast as the event loop turns, for the duration: texts read per second.
double sustainedFps(QVideoSink &sink, FrameScanner &scanner, FramePair &frames, int seconds,
                    int &dropped) {
    int read = 0;
    const auto connection =
        QObject::connect(&scanner, &FrameScanner::frameScanned, &scanner, [&read] { ++read; });
    const int droppedBefore = scanner.droppedFrames();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        sink.setVideoFrame(frames.take());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const double elapsed = double(timer.elapsed()) / 1000;
    while (scanner.isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    dropped = scanner.droppedFrames() - droppedBefore;
    return read / elapsed;
}

Spread guiThreadCost(const QVideoFrame &frame, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        const auto image = scanImageFromFrame(frame);
        times.push_back(msSince(start));
        if (!image)
            std::fprintf(stderr, "frame not mapped\n");
    }
    return spreadOf(times);
}

bool measure(QVideoFrameFormat::PixelFormat format, const char *name, int rounds) {
    const QSize size(1280, 720);
    Placement placement;
    placement.moduleSize = 6;
    const QImage withCode = ticketPicture(codeImage(ticket), size, placement);
    const QImage withoutCode = ticketPicture({}, size, placement);
    FramePair frames{{frameFromGrey(withCode, format), frameFromGrey(withCode, format)}};
    FramePair empty{{frameFromGrey(withoutCode, format), frameFromGrey(withoutCode, format)}};
    const QVideoFrame frame = frames.frames[0];
    QVideoSink sink;
    FrameScanner scanner;
    scanner.setVideoSink(&sink);
    const ZXing::DecodeHints hints = ticketDecodeHints();

    bool ok = true;
    throughPipeline(sink, scanner, frames.take(), ok); // warm up both
    zxingAlone(frame, hints, ok);
    std::vector<double> pipeline, alone;
    for (int round = 0; round < rounds; ++round) {
        const bool aloneFirst = round % 2 == 1;
        if (aloneFirst)
            alone.push_back(zxingAlone(frame, hints, ok));
        pipeline.push_back(throughPipeline(sink, scanner, frames.take(), ok));
        if (!aloneFirst)
            alone.push_back(zxingAlone(frame, hints, ok));
    }
    if (!ok) {
        std::fprintf(stderr, "%s: a reading did not give the ticket's text\n", name);
        return false;
    }
    const Spread p = spreadOf(pipeline), a = spreadOf(alone);
    std::printf("\n%s 1280x720, QR code of %d px modules, %d rounds   median (min-max) ms\n", name,
                placement.moduleSize, rounds);
    std::printf("  pipeline, frame to text       %7.2f (%.2f-%.2f)\n", p.median, p.min, p.max);
    std::printf("  ReadBarcode alone             %7.2f (%.2f-%.2f)\n", a.median, a.min, a.max);
    std::printf("  ratio pipeline/alone          %7.2f\n", p.median / a.median);
    const Spread g = guiThreadCost(frame, rounds);
    std::printf("  GUI thread per frame          %7.3f (%.3f-%.3f)\n", g.median, g.min, g.max);
    int dropped = 0;
    const double fpsWithCode = sustainedFps(sink, scanner, frames, 3, dropped);
    std::printf("  sustained, frames with code   %7.1f read/s (%d frames dropped meanwhile)\n",
                fpsWithCode, dropped);
    const double fpsWithoutCode = sustainedFps(sink, scanner, empty, 3, dropped);
    std::printf("  sustained, frames without     %7.1f read/s (%d frames dropped meanwhile)\n",
                fpsWithoutCode, dropped);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 41;
    bool ok = measure(QVideoFrameFormat::Format_NV12, "NV12", rounds);
    ok = measure(QVideoFrameFormat::Format_YUV420P, "YUV420P", rounds) && ok;
    return ok ? 0 : 1;
}
