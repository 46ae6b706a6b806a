/*
 * Runs one camera at a time through a capture session and reports its state by signals. start()
 * replaces the current camera, stop() takes it down, and a change in the device list can trigger
 * stop() as well. m_camera is the shared state: while it is null, the camera is inactive, has no
 * torch and has an empty id.
 */
#include "qt_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCamera, "tallivo.camera")

namespace tallivo {

QtCamera::QtCamera(QObject *parent)
    : Camera(parent) {
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &QtCamera::onVideoInputsChanged);
}

QtCamera::~QtCamera() {
    // The session must not outlive its camera's frames going to a deleted output.
    m_session.setVideoOutput(nullptr);
    m_session.setCamera(nullptr);
}

QList<CameraDevice> QtCamera::availableCameras() const {
    QList<CameraDevice> cameras;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        cameras.append({device.id(), device.description(), device.isDefault()});
    return cameras;
}

void QtCamera::setVideoOutput(QObject *output) {
    m_session.setVideoOutput(output);
}

void QtCamera::start(const QByteArray &id) {
    stop();
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        emit errorOccurred(Error::NoCamera, QStringLiteral("no video input"));
        return;
    }
    // The default stands unless an input matches the id. With inputs A and B and A as default, "B"
    // starts B, while an id no longer present starts A. Without a default the first input is
    // taken.
    QCameraDevice device = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice &input : inputs) {
        if (input.id() == id)
            device = input;
    }
    if (device.isNull())
        device = inputs.first();

    m_camera = std::make_unique<QCamera>(device);
    connect(m_camera.get(), &QCamera::activeChanged, this, &Camera::activeChanged);
    connect(m_camera.get(), &QCamera::torchModeChanged, this, &Camera::torchChanged);
    // A failure is only reported here; m_camera stays set until stop() or the next start().
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString &detail) {
                if (error == QCamera::NoError)
                    return;
                qCWarning(lcCamera) << "Camera failed:" << detail;
                emit errorOccurred(Error::DeviceFailure, detail);
            });
    m_session.setCamera(m_camera.get());
    qCDebug(lcCamera) << "Starting camera" << device.description();
    m_camera->start();
    // Whether there is a torch depends on the device, so listeners have to ask again even if no
    // torch mode changed.
    emit torchChanged();
}

void QtCamera::stop() {
    if (!m_camera)
        return;
    // Read before the teardown, since afterwards there is no camera left to ask.
    const bool wasActive = m_camera->isActive();
    // Silences the camera's own signals during the teardown. The signals below are sent once
    // m_camera is null, so a listener that calls isActive() or hasTorch() gets false.
    m_camera->disconnect(this);
    m_camera->stop();
    m_session.setCamera(nullptr);
    m_camera.reset();
    if (wasActive)
        emit activeChanged();
    emit torchChanged();
}

bool QtCamera::isActive() const {
    return m_camera && m_camera->isActive();
}

QByteArray QtCamera::currentCameraId() const {
    return m_camera ? m_camera->cameraDevice().id() : QByteArray();
}

bool QtCamera::hasTorch() const {
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

bool QtCamera::isTorchOn() const {
    return m_camera && m_camera->torchMode() == QCamera::TorchOn;
}

void QtCamera::setTorchOn(bool on) {
    if (hasTorch())
        m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
}

void QtCamera::onVideoInputsChanged() {
    emit camerasChanged();
    // Tested after the signal, because a listener may have stopped or replaced the camera.
    if (!m_camera)
        return;
    const QByteArray current = m_camera->cameraDevice().id();
    for (const QCameraDevice &input : QMediaDevices::videoInputs()) {
        if (input.id() == current)
            return;
    }
    stop();
    emit errorOccurred(Error::NoCamera, QStringLiteral("camera removed"));
}

} // namespace tallivo
