/*
 * Runs a camera and a frame reader as a pair. start() gets both through ensureMedia(),
 * refreshCameras() picks the device and startChosenCamera() runs it; texts come back through
 * onFrameScanned(), which passes on the first that is not empty. While m_started is false, a new
 * camera list or index changes the properties but starts no device. m_hasScanned is not reset, so
 * a page started again after a code shows the picture with its reader paused.
 */
#include "camera_page_state.h"

#include "platform/camera.h"
#include "platform/frame_reader.h"
#include "platform/media_plugin.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCameraPage, "tallivo.camera.page")

namespace tallivo {

namespace {

const QString cannotStart = QStringLiteral("Die Kamera konnte nicht gestartet werden");

} // namespace

CameraPageState::CameraPageState(QObject *parent)
    : QObject(parent) {}

CameraPageState::~CameraPageState() {
    // The reader's thread ends with the frame in hand; what it read is not reported any more.
    m_reader.reset();
    if (m_camera) {
        // Disconnected before it is stopped, so that the signals stop() may cause no longer reach
        // a page that is being destroyed.
        m_camera->disconnect(this);
        m_camera->stop();
        m_camera->setVideoOutput(nullptr);
    }
}

void CameraPageState::setCamera(Camera *camera) {
    if (m_camera == camera)
        return;
    if (m_camera) {
        m_camera->disconnect(this);
        m_camera->stop();
    }
    m_camera = camera;
    if (!m_camera)
        return;
    connect(m_camera, &Camera::camerasChanged, this, &CameraPageState::refreshCameras);
    connect(m_camera, &Camera::activeChanged, this, &CameraPageState::statusChanged);
    connect(m_camera, &Camera::torchChanged, this, &CameraPageState::torchChanged);
    connect(m_camera, &Camera::errorOccurred, this,
            [this](Camera::Error error) { onCameraError(int(error)); });
    // The output may have been set before there was a camera; setVideoOutput() then only stored
    // it.
    if (m_videoOutput)
        m_camera->setVideoOutput(m_videoOutput);
}

void CameraPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
}

// Makes the reader once; while there is none, each start() asks the context's loader again. A
// failure returns before anything is stored, so start() can report it and be called again later.
bool CameraPageState::ensureMedia() {
    if (m_reader)
        return true;
    MediaPluginLoader *media = m_context ? m_context->mediaPlugin() : nullptr;
    MediaPlugin *plugin = media ? media->plugin() : nullptr;
    if (!plugin)
        return false;
    m_reader = plugin->createFrameReader([this](const QString &text) { onFrameScanned(text); });
    // Nothing is read before the camera runs.
    m_reader->setPaused(true);
    m_reader->setVideoOutput(m_videoOutput);
    // A camera handed in through setCamera() is kept; the plug-in's own is made only when there is
    // none.
    if (!m_camera)
        setCamera(plugin->createCamera(this));
    return true;
}

void CameraPageState::setVideoOutput(QObject *output) {
    if (m_videoOutput == output)
        return;
    m_videoOutput = output;
    if (m_reader)
        m_reader->setVideoOutput(output);
    if (m_camera)
        m_camera->setVideoOutput(output);
    emit videoOutputChanged();
}

bool CameraPageState::isActive() const {
    return m_camera && m_camera->isActive();
}

QStringList CameraPageState::cameraNames() const {
    return m_cameraNames;
}

void CameraPageState::setCameraIndex(int index) {
    if (index == m_cameraIndex || index < 0 || index >= m_cameraIds.size())
        return;
    m_cameraIndex = index;
    emit camerasChanged();
    // A stopped page only remembers the choice; the next start() finds it again by its id.
    if (m_started)
        startChosenCamera();
}

bool CameraPageState::hasTorch() const {
    return m_camera && m_camera->hasTorch();
}

bool CameraPageState::torchOn() const {
    return m_camera && m_camera->isTorchOn();
}

void CameraPageState::setTorchOn(bool on) {
    if (m_camera)
        m_camera->setTorchOn(on);
}

void CameraPageState::start() {
    if (!ensureMedia()) {
        showMessage(cannotStart);
        return;
    }
    m_started = true;
    refreshCameras();
}

// Pausing does not take back a frame that is already being read. Its text can still arrive
// afterwards, and onFrameScanned() drops it because m_started is false.
void CameraPageState::stop() {
    m_started = false;
    if (m_reader)
        m_reader->setPaused(true);
    if (m_camera)
        m_camera->stop();
}

// Rebuilds the list and keeps the choice by id, not by position. With B chosen from A, B, a new
// list C, A, B moves the index from 1 to 2 and leaves a running B alone. If B is gone, the first
// entry is taken; the default device counts only while nothing has been chosen.
void CameraPageState::refreshCameras() {
    const QList<CameraDevice> cameras =
        m_camera ? m_camera->availableCameras() : QList<CameraDevice>();
    // Copied before the lists are cleared, since the old index means nothing in the new list.
    const QByteArray chosen = m_cameraIndex >= 0 && m_cameraIndex < m_cameraIds.size()
                                  ? m_cameraIds.at(m_cameraIndex)
                                  : QByteArray();
    m_cameraIds.clear();
    m_cameraNames.clear();
    int index = -1;
    for (const CameraDevice &camera : cameras) {
        if (camera.id == chosen || (chosen.isEmpty() && camera.isDefault && index < 0))
            index = int(m_cameraIds.size());
        m_cameraIds.append(camera.id);
        m_cameraNames.append(camera.description);
    }
    if (index < 0 && !cameras.isEmpty())
        index = 0;
    // An empty list gives index -1 and counts as changed.
    const bool changed = index < 0 || m_cameraIds.value(index) != chosen;
    m_cameraIndex = index;
    emit camerasChanged();
    if (!m_started)
        return;
    // A missing camera ends here too, as its list is empty; below this point m_camera is not null.
    if (cameras.isEmpty()) {
        showMessage(QStringLiteral("Keine Kamera gefunden"));
        return;
    }
    // A new list that still holds the running camera leaves it running.
    if (changed || !m_camera->isActive())
        startChosenCamera();
}

void CameraPageState::startChosenCamera() {
    if (!m_camera || !m_reader || m_cameraIndex < 0)
        return;
    // Cleared before the camera starts: an error reported during start() would otherwise be wiped
    // at once.
    showMessage({});
    m_reader->setPaused(m_hasScanned);
    m_camera->start(m_cameraIds.at(m_cameraIndex));
    emit statusChanged();
    // The torch belongs to the device, so another camera can change both torch properties.
    emit torchChanged();
}

void CameraPageState::showMessage(const QString &message) {
    if (message == m_message)
        return;
    m_message = message;
    if (!message.isEmpty())
        qCInfo(lcCameraPage) << "Camera page shows:" << message;
    emit statusChanged();
}

// An error leaves m_started set, so a later change of the camera list tries again if the camera is
// not active.
void CameraPageState::onCameraError(int error) {
    switch (Camera::Error(error)) {
    case Camera::Error::NoCamera:
        showMessage(QStringLiteral("Keine Kamera gefunden"));
        break;
    case Camera::Error::AccessDenied:
        showMessage(QStringLiteral("Kein Zugriff auf die Kamera. Bitte den Zugriff auf die Kamera "
                                   "erlauben."));
        break;
    case Camera::Error::DeviceFailure:
        showMessage(cannotStart);
        break;
    }
}

void CameraPageState::onFrameScanned(const QString &text) {
    if (text.isEmpty() || m_hasScanned || !m_started)
        return;
    // Set before the signal goes out, so that a further text arriving while the receivers run is
    // already refused.
    m_hasScanned = true;
    m_reader->setPaused(true);
    // The ticket's content stays out of the log, like a typed scan's.
    qCInfo(lcCameraPage) << "Camera read a code";
    emit scanned(text);
}

} // namespace tallivo
