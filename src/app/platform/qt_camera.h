#pragma once

#include "platform/camera.h"

#include <QMediaCaptureSession>
#include <QMediaDevices>

#include <memory>

class QCamera;

namespace tallivo {

// The camera through Qt Multimedia (GStreamer on Linux, the platform's camera API on Android and
// iOS). Qt 6.4 has no permission API: a refused permission arrives as a device failure.
class QtCamera : public Camera {
    Q_OBJECT
public:
    explicit QtCamera(QObject *parent = nullptr);
    ~QtCamera() override;

    QList<CameraDevice> availableCameras() const override;
    void setVideoOutput(QObject *output) override;
    void start(const QByteArray &id) override;
    void stop() override;
    bool isActive() const override;
    QByteArray currentCameraId() const override;
    bool hasTorch() const override;
    bool isTorchOn() const override;
    void setTorchOn(bool on) override;

private:
    void onVideoInputsChanged();

    QMediaDevices m_devices;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
};

} // namespace tallivo
