// The result sounds, the camera and the frame reader live in a plug-in loaded at the first result
// sound or camera start; the application context carries it. A plug-in that is missing, is no
// library or is another kind of plug-in, and a context without one, leave the results silent
// (their tint still shows) and the camera page saying that the camera cannot be started; the real
// one reads the ticket a camera shows.

#include "camera/camera_page_state.h"
#include "camera_frames.h"
#include "platform/camera.h"
#include "platform/media_plugin.h"
#include "plugin_files.h"
#include "result_feedback.h"
#include "test_store.h"

#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

using namespace tallivo;
using namespace tallivo::camera_test;

namespace {

const QString ticket = QStringLiteral("https://app.tallivo.invalid/checkin/T1?src=mail");
const QString cannotStart = QStringLiteral("Die Kamera konnte nicht gestartet werden");

// One camera that is always there; counts its starts.
class StandInCamera : public Camera {
public:
    int starts = 0;
    bool active = false;

    QList<CameraDevice> availableCameras() const override {
        return {{"cam0", QStringLiteral("Webcam"), true}};
    }
    void setVideoOutput(QObject *) override {}
    void start(const QByteArray &) override {
        ++starts;
        active = true;
        emit activeChanged();
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    QByteArray currentCameraId() const override { return active ? "cam0" : QByteArray(); }
    bool hasTorch() const override { return false; }
    bool isTorchOn() const override { return false; }
    void setTorchOn(bool) override {}
};

} // namespace

class TestMediaPlugin : public QObject {
    Q_OBJECT

private slots:
    void eachPluginFile_data();
    void eachPluginFile();
    void withoutMediaPlugin_data();
    void withoutMediaPlugin();
};

void TestMediaPlugin::eachPluginFile_data() {
    plugin_test::addPluginFileRows("loads", "media plug-in", QStringLiteral(TALLIVO_MEDIA_PLUGIN));
}

// Two results and two camera starts each: the same outcome each time, and the program goes on.
void TestMediaPlugin::eachPluginFile() {
    QFETCH(QString, pluginFile);
    QFETCH(bool, loads);

    MediaPluginLoader loader(pluginFile, QStringLiteral("media"));
    TestStore store;
    AppContext context(store.context(), nullptr, nullptr, &loader);

    ResultFeedback feedback;
    feedback.setContext(&context);
    QSignalSpy tints(&feedback, &ResultFeedback::tintRequested);
    feedback.report(true);
    feedback.report(false);
    QTRY_COMPARE(tints.size(), 2);
    QCOMPARE(loader.load().isEmpty(), loads);

    StandInCamera camera;
    QVideoSink sink;
    CameraPageState state;
    state.setContext(&context);
    state.setCamera(&camera);
    state.setVideoOutput(&sink);
    QSignalSpy scanned(&state, &CameraPageState::scanned);
    for (int start = 1; start <= 2; ++start) {
        state.start();
        if (loads) {
            QCOMPARE(state.message(), QString());
            QVERIFY(state.isActive());
            QCOMPARE(camera.starts, start);
        } else {
            QCOMPARE(state.message(), cannotStart);
            QVERIFY(!state.isActive());
            QCOMPARE(camera.starts, 0);
        }
        state.stop();
    }

    state.start();
    sink.setVideoFrame(frameFromGrey(ticketPicture(codeImage(ticket), {640, 480}, {}),
                                     QVideoFrameFormat::Format_NV12));
    if (loads) {
        QVERIFY(scanned.wait(20000));
        QCOMPARE(scanned.first().first().toString(), ticket);
    } else {
        QTest::qWait(100);
        QCOMPARE(scanned.size(), 0);
    }
}

void TestMediaPlugin::withoutMediaPlugin_data() {
    QTest::addColumn<bool>("withContext");
    QTest::newRow("no context") << false;
    QTest::newRow("a context without a media plug-in") << true;
}

void TestMediaPlugin::withoutMediaPlugin() {
    QFETCH(bool, withContext);

    TestStore store;
    AppContext context(store.context(), nullptr, nullptr);
    AppContext *given = withContext ? &context : nullptr;

    ResultFeedback feedback;
    feedback.setContext(given);
    QSignalSpy tints(&feedback, &ResultFeedback::tintRequested);
    feedback.report(true);
    QTRY_COMPARE(tints.size(), 1);

    StandInCamera camera;
    CameraPageState state;
    state.setContext(given);
    state.setCamera(&camera);
    state.start();
    QCOMPARE(state.message(), cannotStart);
    QVERIFY(!state.isActive());
    QCOMPARE(camera.starts, 0);
}

QTEST_MAIN(TestMediaPlugin)
#include "tst_media_plugin.moc"
