#include "../app/checkin_fixture.h"
#include "camera/camera_page_state.h"
#include "camera_frames.h"
#include "media/qt_media.h"
#include "platform/camera.h"
#include "platform/media_plugin.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QVideoSink>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(TallivoScannerPlugin)

using namespace tallivo;
using namespace tallivo::checkin_test;

namespace {

// One camera that is always there and runs when asked; its frames come from the test.
class StandInCamera : public Camera {
public:
    using Camera::Camera;
    QList<CameraDevice> availableCameras() const override {
        return {{"cam0", QStringLiteral("Webcam"), true}};
    }
    void setVideoOutput(QObject *) override {}
    void start(const QByteArray &) override {
        m_active = true;
        emit activeChanged();
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    QByteArray currentCameraId() const override { return m_active ? "cam0" : QByteArray(); }
    bool hasTorch() const override { return false; }
    bool isTorchOn() const override { return false; }
    void setTorchOn(bool) override {}

private:
    bool m_active = false;
};

} // namespace

// What the QML tests reach as `fixture`: the CHECKIN tab's shared parts, the demo server, and a
// camera that shows the tickets the test names.
class QmlCameraFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(tallivo::AppContext *context READ context CONSTANT)
    Q_PROPERTY(tallivo::AuthCheckState *authCheck READ authCheck CONSTANT)
    Q_PROPERTY(tallivo::SnackbarManagerState *snackbarManager READ snackbarManager CONSTANT)
    // Where the views are saved as pictures for people to look at; empty: not saved.
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    QString screenshotDir() const { return qEnvironmentVariable("TALLIVO_SCREENSHOT_DIR"); }
    AppContext *context() const { return m_fixture.app.context(); }
    AuthCheckState *authCheck() { return &m_fixture.authCheck; }
    SnackbarManagerState *snackbarManager() { return &m_fixture.snackbar; }

    Q_INVOKABLE bool isReady() const { return m_fixture.ok; }
    Q_INVOKABLE void clearRequests() { m_fixture.server.clearRequests(); }
    Q_INVOKABLE int requestCount(const QString &pathSuffix) const {
        return int(m_fixture.requestsTo(pathSuffix.toUtf8()).size());
    }
    // Puts the stand-in camera under the camera page's state and starts it.
    Q_INVOKABLE bool useStandInCamera(QObject *cameraState) {
        auto *state = qobject_cast<CameraPageState *>(cameraState);
        if (!state)
            return false;
        state->setContext(&m_mediaContext);
        state->setCamera(new StandInCamera(state));
        state->start();
        return state->isActive();
    }
    // A camera frame of the ticket's QR code into the page's video output.
    Q_INVOKABLE bool showTicket(QObject *cameraState, const QString &text) {
        auto *state = qobject_cast<CameraPageState *>(cameraState);
        QObject *output = state ? state->videoOutput() : nullptr;
        auto *sink = output ? output->property("videoSink").value<QVideoSink *>() : nullptr;
        if (!sink)
            return false;
        const QImage picture =
            camera_test::ticketPicture(camera_test::codeImage(text), {640, 480}, {});
        sink->setVideoFrame(camera_test::frameFromGrey(picture, QVideoFrameFormat::Format_NV12));
        return true;
    }

private:
    CheckInFixture m_fixture;
    // The media plug-in's classes, linked in, in a context of their own (the camera page needs no
    // services). The tab's context has none, so the page's own first start opens no camera.
    QtMedia m_media;
    MediaPluginLoader m_mediaLoader{&m_media};
    AppContext m_mediaContext{ServiceContext{}, nullptr, nullptr, &m_mediaLoader};
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_fixture = std::make_unique<QmlCameraFixture>();
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }
    void cleanupTestCase() { m_fixture.reset(); }

private:
    std::unique_ptr<QmlCameraFixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(camera, Setup)
#include "tst_qml_camera.moc"
