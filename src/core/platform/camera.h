#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace tallivo {

struct CameraDevice {
    QByteArray id;
    QString description;
    bool isDefault = false;

    friend bool operator==(const CameraDevice &, const CameraDevice &) = default;
};

// A camera of the platform whose frames go to a video output (on Qt, a VideoOutput item or a
// QVideoSink, hence a plain QObject here). Only one camera runs at a time. Failures to start or
// while running arrive through errorOccurred; a camera that stops by itself also drops `active`.
class Camera : public QObject {
    Q_OBJECT
public:
    enum class Error {
        // No camera to start, or the chosen one went away.
        NoCamera,
        // The platform refused access (a denied permission, a device held by another program).
        AccessDenied,
        // Anything else the device or its driver reported.
        DeviceFailure,
    };
    Q_ENUM(Error)

    using QObject::QObject;

    virtual QList<CameraDevice> availableCameras() const = 0;
    virtual void setVideoOutput(QObject *output) = 0;
    // An empty or unknown id starts the platform's default camera.
    virtual void start(const QByteArray &id) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual QByteArray currentCameraId() const = 0;
    virtual bool hasTorch() const = 0;
    virtual bool isTorchOn() const = 0;
    virtual void setTorchOn(bool on) = 0;

signals:
    void camerasChanged();
    void activeChanged();
    void torchChanged();
    // `detail` is the platform's own description, for the log only.
    void errorOccurred(tallivo::Camera::Error error, const QString &detail);
};

} // namespace tallivo
