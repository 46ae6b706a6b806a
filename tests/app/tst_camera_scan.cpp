/*
 * Tests the camera page's state and its frame scanner with drawn pictures turned into video
 * frames. A typical test builds a Page, starts its state, pushes frames into the shared QVideoSink
 * and follows the scanner's frameScanned signal or isBusy, while the state's scanned signal is the
 * result a user would get. Reading ends asynchronously, so results are checked after a wait on the
 * event loop. The fake camera delivers no pictures: it records starts and emits the signals to
 * which the state reacts. The last test uses the real Qt camera instead and is skipped where one
 * is attached.
 */
#include "camera/barcode_reader.h"
#include "camera/camera_page_state.h"
#include "camera/frame_scanner.h"
#include "camera/scan_image.h"
#include "camera_frames.h"
#include "media/qt_media.h"
#include "platform/camera.h"
#include "platform/media_plugin.h"
#include "platform/qt_camera.h"

#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

using namespace tallivo;
using namespace tallivo::camera_test;

namespace {

// The scanner must report this text whole, query included; nothing is cut out of it at this stage.
const QString ticket = QStringLiteral("https://app.tallivo.invalid/checkin/T1?src=mail");

// A camera that the test drives: its devices, and errors on demand.
class FakeCamera : public Camera {
public:
    // Changing this list emits nothing, so a test that changes it while the page runs must emit
    // camerasChanged itself.
    QList<CameraDevice> devices;
    // Keeps the id of the last start even after stop, whereas currentCameraId turns empty as soon
    // as the camera is inactive.
    QByteArray started;
    // Counts restarts too, which is how a test sees that a running camera was left alone.
    int starts = 0;
    bool active = false;
    bool torch = false;
    bool torchOn = false;

    QList<CameraDevice> availableCameras() const override { return devices; }
    void setVideoOutput(QObject *) override {}
    void start(const QByteArray &id) override {
        started = id;
        ++starts;
        active = true;
        emit activeChanged();
    }
    void stop() override {
        if (!active)
            return;
        active = false;
        emit activeChanged();
    }
    bool isActive() const override { return active; }
    QByteArray currentCameraId() const override { return active ? started : QByteArray(); }
    bool hasTorch() const override { return torch; }
    bool isTorchOn() const override { return torchOn; }
    void setTorchOn(bool on) override {
        // Without a torch the light stays off, but torchChanged is still emitted.
        torchOn = torch && on;
        emit torchChanged();
    }
    // Emits no activeChanged, so the page has to learn from errorOccurred that the camera no
    // longer runs.
    void fail(Error error) {
        active = false;
        emit errorOccurred(error, QStringLiteral("test"));
    }
};

// Draws the named kind of picture. "none" gets an empty code image, and a name without a branch,
// such as "normal", falls through to the default placement. The "code 128" picture holds the
// shorter text checkin/T1, so its row must expect that and not the ticket.
QImage picture(const QString &kind, QSize size = {640, 480}) {
    const QImage qr = codeImage(ticket);
    Placement placement;
    if (kind == QLatin1String("none"))
        return ticketPicture({}, size, placement);
    if (kind == QLatin1String("rotated 30"))
        placement.rotation = 30;
    else if (kind == QLatin1String("upside down"))
        placement.rotation = 180;
    else if (kind == QLatin1String("small"))
        placement.moduleSize = 2;
    else if (kind == QLatin1String("inverted"))
        placement.inverted = true;
    else if (kind == QLatin1String("low contrast")) {
        // Grey print on grey paper in poor light.
        placement.dark = 90;
        placement.light = 160;
    } else if (kind == QLatin1String("data matrix"))
        return ticketPicture(codeImage(ticket, ZXing::BarcodeFormat::DataMatrix), size, placement);
    else if (kind == QLatin1String("code 128"))
        return ticketPicture(codeImage(QStringLiteral("checkin/T1"), ZXing::BarcodeFormat::Code128),
                             size, {3, 0, false, 0, 255});
    return ticketPicture(qr, size, placement);
}

// The media plug-in's classes, linked in, in a context of their own (the camera page needs no
// services).
struct LinkedMedia {
    // The order of these members matters: the loader takes the address of media and the context
    // that of the loader. Destruction runs backwards, so the context goes before what it points
    // to.
    QtMedia media;
    MediaPluginLoader loader{&media};
    AppContext context{ServiceContext{}, nullptr, nullptr, &loader};
};

// The state comes last so that it is destroyed first, while the camera, sink and context it was
// given still exist.
struct Page {
    LinkedMedia media;
    FakeCamera camera;
    QVideoSink sink;
    CameraPageState state;

    Page() {
        camera.devices = {{"cam0", QStringLiteral("Webcam"), true}};
        state.setContext(&media.context);
        state.setCamera(&camera);
        state.setVideoOutput(&sink);
    }
    // Gives null when the state's reader is of another type or absent.
    FrameScanner *scanner() const { return dynamic_cast<FrameScanner *>(state.reader()); }
};

} // namespace

class TestCameraScan : public QObject {
    Q_OBJECT

private slots:
    void readsTicketOnce_data();
    void readsTicketOnce();
    void dropsFramesWhileReading();
    void goesAwayWhileReading();
    void cameraTrouble_data();
    void cameraTrouble();
    void choosesCameraAndTorch();
    void realCameraWithoutDevice();
};

// Two formats get seven pictures each, 14 rows; ten more formats get the normal picture, and two
// rows try other kinds of code: 26 in all.
void TestCameraScan::readsTicketOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::addColumn<QString>("expected");

    const QString tail = QStringLiteral("checkin/T1");
    using F = QVideoFrameFormat;
    for (const auto format : {F::Format_NV12, F::Format_YUV420P}) {
        const QByteArray name = format == F::Format_NV12 ? "NV12" : "YUV420P";
        for (const char *kind :
             {"normal", "rotated 30", "upside down", "small", "inverted", "low contrast"})
            QTest::newRow(name + " " + kind) << QString::fromLatin1(kind) << format << ticket;
        // An empty expected text stands for "no code found" in the test.
        QTest::newRow(name + " no code") << QStringLiteral("none") << format << QString();
    }
    QTest::newRow("NV21") << QStringLiteral("normal") << F::Format_NV21 << ticket;
    QTest::newRow("YV12") << QStringLiteral("normal") << F::Format_YV12 << ticket;
    QTest::newRow("Y8") << QStringLiteral("normal") << F::Format_Y8 << ticket;
    QTest::newRow("YUYV") << QStringLiteral("normal") << F::Format_YUYV << ticket;
    QTest::newRow("UYVY") << QStringLiteral("normal") << F::Format_UYVY << ticket;
    QTest::newRow("Y16") << QStringLiteral("normal") << F::Format_Y16 << ticket;
    QTest::newRow("BGRA8888") << QStringLiteral("normal") << F::Format_BGRA8888 << ticket;
    QTest::newRow("ARGB8888") << QStringLiteral("normal") << F::Format_ARGB8888 << ticket;
    QTest::newRow("RGBX8888") << QStringLiteral("normal") << F::Format_RGBX8888 << ticket;
    QTest::newRow("XBGR8888") << QStringLiteral("normal") << F::Format_XBGR8888 << ticket;
    QTest::newRow("Data Matrix") << QStringLiteral("data matrix") << F::Format_NV12 << ticket;
    QTest::newRow("Code 128") << QStringLiteral("code 128") << F::Format_NV12 << tail;
}

// The page reports the code of the first frame that holds one, and nothing more while it is open:
// the camera keeps showing the ticket, or shows the next one.
void TestCameraScan::readsTicketOnce() {
    QFETCH(QString, kind);
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(QString, expected);

    Page page;
    QSignalSpy scanned(&page.state, &CameraPageState::scanned);
    page.state.start();
    QVERIFY(page.camera.active);
    QVERIFY(page.scanner());
    // The scanner reports frames without a code as well, with an empty text, so this spy shows
    // when a read has ended.
    QSignalSpy read(page.scanner(), &FrameScanner::frameScanned);

    const QVideoFrame frame = frameFromGrey(picture(kind), format);
    QVERIFY(frame.isValid());
    page.sink.setVideoFrame(frame);
    QVERIFY(read.wait(20000));
    QCOMPARE(read.first().first().toString(), expected);
    QCOMPARE(scanned.size(), expected.isEmpty() ? 0 : 1);

    // The same picture again (a sink passes on only a frame it has not shown yet), then another
    // ticket.
    const QVideoFrame again = frameFromGrey(picture(kind), format);
    const QVideoFrame other = frameFromGrey(
        ticketPicture(codeImage(QStringLiteral("checkin/T2")), {640, 480}, {}), format);
    for (const QVideoFrame &next : {again, other}) {
        page.sink.setVideoFrame(next);
        // Waiting for frameScanned would time out here, because after a hit the scanner sends no
        // more of them.
        QTRY_VERIFY_WITH_TIMEOUT(!page.scanner()->isBusy(), 20000);
    }
    // Three reads ended: two without a code, then the other ticket, which alone is reported.
    if (expected.isEmpty()) {
        // Frames without a code leave the page open for the next.
        QCOMPARE(read.size(), 3);
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(scanned.first().first().toString(), QStringLiteral("checkin/T2"));
    } else {
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(scanned.first().first().toString(), expected);
        QCOMPARE(read.size(), 1);
    }
}

// Frames that arrive while one is being read are dropped, not queued.
void TestCameraScan::dropsFramesWhileReading() {
    QVideoSink sink;
    FrameScanner scanner;
    scanner.setVideoSink(&sink);
    QSignalSpy read(&scanner, &FrameScanner::frameScanned);
    const QImage grey = picture(QStringLiteral("none"), {1280, 720});
    // The loop does not return to the event loop. The first frame is taken and the other four are
    // counted as dropped: 5 - 1 = 4.
    for (int i = 0; i < 5; ++i)
        sink.setVideoFrame(frameFromGrey(grey, QVideoFrameFormat::Format_NV12));
    QVERIFY(read.wait(20000));
    QTRY_VERIFY(!scanner.isBusy());
    // Gives a wrongly queued frame time to be read before the count is checked.
    QTest::qWait(50);
    QCOMPARE(read.size(), 1);
    QCOMPARE(scanner.droppedFrames(), 4);
}

// The page closes while a frame is read: nothing arrives afterwards and nothing is touched.
void TestCameraScan::goesAwayWhileReading() {
    const QVideoFrame frame = frameFromGrey(picture(QStringLiteral("none"), {1280, 720}),
                                            QVideoFrameFormat::Format_YUV420P);
    // Declared outside the block because the lambda holds a reference to it that must outlive the
    // page.
    int scannedAfterwards = 0;
    {
        auto page = std::make_unique<Page>();
        QObject::connect(&page->state, &CameraPageState::scanned,
                         [&scannedAfterwards] { ++scannedAfterwards; });
        page->state.start();
        page->sink.setVideoFrame(frame);
        // Proves that the page is destroyed in the middle of a read.
        QVERIFY(page->scanner()->isBusy());
        page.reset();
    }
    {
        // The sink goes first, as a page's VideoOutput may.
        auto sink = std::make_unique<QVideoSink>();
        FrameScanner scanner;
        scanner.setVideoSink(sink.get());
        sink->setVideoFrame(frame);
        sink.reset();
        QCOMPARE(scanner.videoSink(), nullptr);
        QSignalSpy read(&scanner, &FrameScanner::frameScanned);
        // The read begun before the sink went away still has to end with its signal.
        QVERIFY(read.wait(20000));
    }
    QTest::qWait(50);
    QCOMPARE(scannedAfterwards, 0);
}

void TestCameraScan::cameraTrouble_data() {
    QTest::addColumn<bool>("hasDevice");
    // -1 means that no error is raised after the start.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("no camera") << false << -1 << QStringLiteral("Keine Kamera gefunden");
    QTest::newRow("camera removed")
        << true << int(Camera::Error::NoCamera) << QStringLiteral("Keine Kamera gefunden");
    QTest::newRow("access refused")
        << true << int(Camera::Error::AccessDenied)
        << QStringLiteral(
               "Kein Zugriff auf die Kamera. Bitte den Zugriff auf die Kamera erlauben.");
    QTest::newRow("device failure") << true << int(Camera::Error::DeviceFailure)
                                    << QStringLiteral("Die Kamera konnte nicht gestartet werden");
}

// The page says what is wrong; a later start with a working camera clears the message.
void TestCameraScan::cameraTrouble() {
    QFETCH(bool, hasDevice);
    QFETCH(int, error);
    QFETCH(QString, message);

    Page page;
    if (!hasDevice)
        page.camera.devices.clear();
    page.state.start();
    if (error >= 0)
        page.camera.fail(Camera::Error(error));
    QCOMPARE(page.state.message(), message);
    QVERIFY(!page.state.isActive());

    // Needed for the row without a device; for the others it restores the same list.
    page.camera.devices = {{"cam0", QStringLiteral("Webcam"), true}};
    page.state.stop();
    page.state.start();
    QCOMPARE(page.state.message(), QString());
    QVERIFY(page.state.isActive());
}

// Several cameras: the platform's default first, the choice switches the running camera; the
// torch only where the camera has one.
void TestCameraScan::choosesCameraAndTorch() {
    Page page;
    page.camera.devices = {{"front", QStringLiteral("Vorne"), false},
                           {"back", QStringLiteral("Hinten"), true}};
    page.state.start();
    QCOMPARE(page.state.cameraNames(),
             QStringList({QStringLiteral("Vorne"), QStringLiteral("Hinten")}));
    // The default is the second in the list, so index 1 shows that the flag decides and not the
    // order.
    QCOMPARE(page.state.cameraIndex(), 1);
    QCOMPARE(page.camera.started, QByteArray("back"));

    page.state.setCameraIndex(0);
    QCOMPARE(page.camera.started, QByteArray("front"));
    // One start came from the page's start, the second from the choice.
    QCOMPARE(page.camera.starts, 2);

    // A new list that still holds the running camera leaves it alone.
    page.camera.devices.append({"usb", QStringLiteral("USB"), false});
    emit page.camera.camerasChanged();
    QCOMPARE(page.state.cameraIndex(), 0);
    QCOMPARE(page.camera.starts, 2);
    // The running one goes away: the next one runs.
    page.camera.devices.removeFirst();
    emit page.camera.camerasChanged();
    // "back" is both the next in the list and the platform's default.
    QCOMPARE(page.camera.started, QByteArray("back"));

    page.state.setTorchOn(true);
    QVERIFY(!page.state.torchOn());
    page.camera.torch = true;
    page.state.setTorchOn(true);
    QVERIFY(page.state.torchOn());
}

// This machine has no camera: the Qt implementation says so instead of failing elsewhere.
void TestCameraScan::realCameraWithoutDevice() {
    if (!QtCamera().availableCameras().isEmpty())
        QSKIP("a camera is attached");
    // No camera is handed to the state here, unlike in Page, so it must obtain one itself with the
    // help of the context.
    LinkedMedia media;
    QVideoSink sink;
    CameraPageState state;
    state.setContext(&media.context);
    state.setVideoOutput(&sink);
    state.start();
    QCOMPARE(state.message(), QStringLiteral("Keine Kamera gefunden"));
    QVERIFY(!state.isActive());
    state.stop();
}

// Supplies main for this test program. The moc output is included below because a class with
// Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestCameraScan)
#include "tst_camera_scan.moc"
