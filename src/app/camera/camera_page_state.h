#pragma once

#include "app_context.h"
#include "platform/camera.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tallivo {

class FrameReader;

// The camera page: runs the camera into the page's video output, reads each frame for a ticket
// code, and reports the first code once. The page closes on that report, so it never reports a
// second code, the same or another. Without a camera, or when the camera fails, `message` says
// so and nothing else happens. The camera and the frame reader come from the context's media
// plug-in, loaded at the first start; without it (or without a context) the page says that the
// camera cannot be started.
class CameraPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Takes effect at the next start.
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    // The page's VideoOutput (or any object with a `videoSink` property, or a QVideoSink).
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY statusChanged)
    Q_PROPERTY(QStringList cameraNames READ cameraNames NOTIFY camerasChanged)
    Q_PROPERTY(int cameraIndex READ cameraIndex WRITE setCameraIndex NOTIFY camerasChanged)
    Q_PROPERTY(bool hasTorch READ hasTorch NOTIFY torchChanged)
    Q_PROPERTY(bool torchOn READ torchOn WRITE setTorchOn NOTIFY torchChanged)
public:
    explicit CameraPageState(QObject *parent = nullptr);
    ~CameraPageState() override;

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);
    // Tests hand in their own; otherwise start() opens the platform's camera through the media
    // plug-in.
    void setCamera(Camera *camera);
    Camera *camera() const { return m_camera; }
    // Made at the first start; null before it or without the media plug-in.
    FrameReader *reader() const { return m_reader.get(); }

    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);
    QString message() const { return m_message; }
    bool isActive() const;
    QStringList cameraNames() const;
    int cameraIndex() const { return m_cameraIndex; }
    void setCameraIndex(int index);
    bool hasTorch() const;
    bool torchOn() const;
    void setTorchOn(bool on);
    bool hasScanned() const { return m_hasScanned; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

signals:
    void contextChanged();
    void videoOutputChanged();
    void statusChanged();
    void camerasChanged();
    void torchChanged();
    // The first code read while the page is open; never emitted twice.
    void scanned(const QString &text);

private:
    bool ensureMedia();
    void refreshCameras();
    void startChosenCamera();
    void showMessage(const QString &message);
    void onFrameScanned(const QString &text);
    void onCameraError(int error);

    QPointer<AppContext> m_context;
    QPointer<Camera> m_camera;
    QPointer<QObject> m_videoOutput;
    std::unique_ptr<FrameReader> m_reader;
    QString m_message;
    QList<QByteArray> m_cameraIds;
    QStringList m_cameraNames;
    int m_cameraIndex = -1;
    bool m_started = false;
    bool m_hasScanned = false;
};

} // namespace tallivo
