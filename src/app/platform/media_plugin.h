#pragma once

#include "platform/camera.h"
#include "platform/frame_reader.h"
#include "platform/plugin_loader.h"
#include "platform/result_sound_player.h"

#include <QtPlugin>

#include <functional>
#include <memory>

namespace tallivo {

// What the media plug-in gives the program: the result sounds, the camera and the frame reader.
// The plug-in carries Qt Multimedia and the barcode reader, so the program loads them at the first
// result sound or camera start instead of at every start.
class MediaPlugin {
public:
    virtual ~MediaPlugin() = default;
    virtual std::unique_ptr<ResultSoundPlayer> createSoundPlayer() = 0;
    virtual Camera *createCamera(QObject *parent) = 0;
    // Each frame read calls onFrameRead with the code's text, or an empty text when it held none.
    virtual std::unique_ptr<FrameReader>
    createFrameReader(std::function<void(const QString &)> onFrameRead) = 0;
};

// Without the plug-in the results are silent and the camera page says that the camera cannot be
// started; the program goes on.
using MediaPluginLoader = PluginLoader<MediaPlugin>;

} // namespace tallivo

#define TallivoMediaPlugin_iid "de.tallivo.scanner.MediaPlugin/1"
Q_DECLARE_INTERFACE(tallivo::MediaPlugin, TallivoMediaPlugin_iid)
