// Camera frames (1280x720, NV12 and YUV420P as cameras deliver them) read through the program's
// pipeline (QVideoSink -> FrameScanner -> worker thread -> text) against ZXing::ReadBarcode alone
// on the same frame's luminance plane with the same hints, for two frames:
// - one holding a ticket's QR code: the pipeline's text against ZXing's;
// - one of a scene with no code in view (a wall, a poster with text, a striped shirt, a table,
//   the sensor's noise), which is what the camera sees most of the time at a door: the pipeline's
//   empty answer against ZXing's. The pipeline looks a second time for a code printed light on
//   dark, so here it pays two passes where ZXing alone pays one.
//
//   bench_camera_scan [rounds]
//
// Pipeline and ZXing alone alternate (ABBA) in one process. Then the GUI thread's time per frame,
// and the frames per second the pipeline sustains when a camera delivers faster than it reads.
// Runs without a display: offscreen unless QT_QPA_PLATFORM says otherwise.

#include "camera/barcode_reader.h"
#include "camera/frame_scanner.h"
#include "camera/scan_image.h"
#include "camera_frames.h"
#include "measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVideoSink>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace tallivo;
using namespace tallivo::camera_test;
using tallivo::bench::Spread;
using tallivo::bench::spreadOf;

namespace {

const QString ticket = QStringLiteral("https://app.tallivo.invalid/checkin/T1?src=mail");
const QSize frameSize(1280, 720);

// What a camera at the door sees between tickets, in grey: edges, text, a fine stripe pattern
// (the kind of thing a barcode finder lingers on) and the sensor's noise. The same every run.
QImage sceneWithoutCode(QSize size) {
    QImage canvas(size, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, size.height());
    wall.setColorAt(0, QColor(200, 196, 188));
    wall.setColorAt(1, QColor(120, 116, 110));
    painter.fillRect(canvas.rect(), wall);
    // A door frame and its shadow.
    painter.fillRect(QRect(60, 40, 30, 560), QColor(70, 60, 50));
    painter.fillRect(QRect(330, 40, 30, 560), QColor(70, 60, 50));
    painter.fillRect(QRect(60, 40, 300, 24), QColor(70, 60, 50));
    painter.fillRect(QRect(90, 64, 240, 536), QColor(150, 140, 128));
    // A poster with lines of text.
    painter.fillRect(QRect(880, 60, 300, 400), QColor(245, 245, 240));
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const char *const lines[] = {"Einlass ab 18:30", "Eingang B",         "Bitte Ticket",
                                 "bereithalten",     "Garderobe links",   "Kein Zutritt mit",
                                 "Glasflaschen",     "Sitzplan am Stand", "Danke!"};
    int y = 100;
    for (const char *line : lines) {
        painter.drawText(QPoint(900, y), QString::fromUtf8(line));
        y += 38;
    }
    // A person in a striped shirt.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 70, 60));
    painter.drawEllipse(QPoint(560, 200), 70, 85);
    for (int stripe = 0; stripe < 40; ++stripe) {
        painter.setBrush(stripe % 2 ? QColor(40, 40, 60) : QColor(210, 210, 215));
        painter.drawRect(QRect(440 + stripe * 6, 300, 6, 300));
    }
    // A table with a laptop and a stack of paper.
    painter.fillRect(QRect(0, 600, size.width(), 120), QColor(100, 80, 60));
    painter.fillRect(QRect(700, 560, 260, 50), QColor(50, 50, 55));
    painter.fillRect(QRect(380, 585, 160, 20), QColor(235, 235, 230));
    painter.end();

    QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);
    std::mt19937 random(20260501);
    std::normal_distribution<double> noise(0, 6);
    for (int row = 0; row < grey.height(); ++row) {
        uchar *line = grey.scanLine(row);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = uchar(std::clamp(int(line[x] + noise(random)), 0, 255));
    }
    return grey;
}

// Two frames of the same picture: a sink passes on only a frame other than the one it shows, so
// they take turns.
struct FramePair {
    QVideoFrame frames[2];
    int next = 0;
    const QVideoFrame &take() { return frames[next++ % 2]; }
};

// Frame shown to the sink until its text (empty when none was found) comes back.
double throughPipeline(QVideoSink &sink, FrameScanner &scanner, const QVideoFrame &frame,
                       const QString &expected, bool &ok) {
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
    const double start = bench::nowMs();
    sink.setVideoFrame(frame);
    loop.exec();
    const double ms = bench::nowMs() - start;
    QObject::disconnect(connection);
    ok = ok && text == expected;
    return ms;
}

double zxingAlone(const QVideoFrame &frame, const ZXing::DecodeHints &hints,
                  const QString &expected, bool &ok) {
    QVideoFrame mapped = frame;
    mapped.map(QVideoFrame::ReadOnly);
    const double start = bench::nowMs();
    const ZXing::Result result =
        ZXing::ReadBarcode({mapped.bits(0), mapped.width(), mapped.height(),
                            ZXing::ImageFormat::Lum, mapped.bytesPerLine(0)},
                           hints);
    const double ms = bench::nowMs() - start;
    mapped.unmap();
    ok = ok && QString::fromStdString(result.text()) == expected;
    return ms;
}

// Frames shown as fast as the event loop turns, for the duration: frames read per second.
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
        const double start = bench::nowMs();
        const auto image = scanImageFromFrame(frame);
        times.push_back(bench::nowMs() - start);
        if (!image)
            std::fprintf(stderr, "frame not mapped\n");
    }
    return spreadOf(times);
}

// The pipeline against ZXing alone on one picture; false when a reading was not the expected one.
bool compare(const char *what, QVideoSink &sink, FrameScanner &scanner, FramePair &frames,
             const QString &expected, int rounds) {
    const ZXing::DecodeHints hints = ticketDecodeHints();
    const QVideoFrame &frame = frames.frames[0];
    bool ok = true;
    throughPipeline(sink, scanner, frames.take(), expected, ok); // warm up both
    zxingAlone(frame, hints, expected, ok);
    std::vector<double> pipeline, alone;
    for (int round = 0; round < rounds; ++round) {
        const bool aloneFirst = round % 2 == 1;
        if (aloneFirst)
            alone.push_back(zxingAlone(frame, hints, expected, ok));
        pipeline.push_back(throughPipeline(sink, scanner, frames.take(), expected, ok));
        if (!aloneFirst)
            alone.push_back(zxingAlone(frame, hints, expected, ok));
    }
    if (!ok) {
        std::fprintf(stderr, "%s: a reading did not give what the frame holds\n", what);
        return false;
    }
    const Spread p = spreadOf(pipeline), a = spreadOf(alone);
    std::printf("  %s\n", what);
    std::printf("    pipeline, frame to answer     %7.2f (%.2f-%.2f)\n", p.median, p.min, p.max);
    std::printf("    ReadBarcode alone             %7.2f (%.2f-%.2f)\n", a.median, a.min, a.max);
    std::printf("    ratio pipeline/alone          %7.2f\n", p.median / a.median);
    return true;
}

bool measure(QVideoFrameFormat::PixelFormat format, const char *name, int rounds) {
    Placement placement;
    placement.moduleSize = 6;
    const QImage withCode = ticketPicture(codeImage(ticket), frameSize, placement);
    const QImage scene = sceneWithoutCode(frameSize);
    FramePair frames{{frameFromGrey(withCode, format), frameFromGrey(withCode, format)}};
    FramePair empty{{frameFromGrey(scene, format), frameFromGrey(scene, format)}};
    QVideoSink sink;
    FrameScanner scanner;
    scanner.setVideoSink(&sink);

    std::printf("\n%s 1280x720, %d rounds   median (min-max) ms\n", name, rounds);
    if (!compare("a ticket's QR code of 6 px modules, read:", sink, scanner, frames, ticket,
                 rounds) ||
        !compare("a scene with no code in view, nothing found:", sink, scanner, empty, QString(),
                 rounds))
        return false;
    const Spread g = guiThreadCost(frames.frames[0], rounds);
    std::printf("  GUI thread per frame            %7.3f (%.3f-%.3f)\n", g.median, g.min, g.max);
    int dropped = 0;
    const double fpsWithCode = sustainedFps(sink, scanner, frames, 3, dropped);
    std::printf("  sustained, frames with code     %7.1f read/s (%d frames dropped meanwhile)\n",
                fpsWithCode, dropped);
    const double fpsWithoutCode = sustainedFps(sink, scanner, empty, 3, dropped);
    std::printf("  sustained, frames of the scene  %7.1f read/s (%d frames dropped meanwhile)\n",
                fpsWithoutCode, dropped);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    // Frames and a sink need no screen: a machine without a display measures the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 41;
    bool ok = measure(QVideoFrameFormat::Format_NV12, "NV12", rounds);
    ok = measure(QVideoFrameFormat::Format_YUV420P, "YUV420P", rounds) && ok;
    return ok ? 0 : 1;
}
