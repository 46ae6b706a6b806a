/*
 * Creates the Qt-backed sound player, camera and frame reader, and returns each as the interface
 * type its callers hold.
 */
#include "qt_media.h"

#include "camera/frame_scanner.h"
#include "feedback/sound_effect_player.h"
#include "platform/qt_camera.h"

namespace tallivo {

std::unique_ptr<ResultSoundPlayer> QtMedia::createSoundPlayer() {
    return std::make_unique<SoundEffectPlayer>();
}

Camera *QtMedia::createCamera(QObject *parent) {
    return new QtCamera(parent);
}

std::unique_ptr<FrameReader>
QtMedia::createFrameReader(std::function<void(const QString &)> onFrameRead) {
    auto scanner = std::make_unique<FrameScanner>();
    // The scanner is sender and context object at once, so the connection and the callback stored
    // in it end with the scanner.
    QObject::connect(scanner.get(), &FrameScanner::frameScanned, scanner.get(),
                     std::move(onFrameRead));
    return scanner;
}

} // namespace tallivo
