#pragma once

#include "platform/media_plugin.h"

namespace tallivo {

// The media plug-in's parts through Qt Multimedia and ZXing-cpp: the sounds through QSoundEffect,
// the camera through QCamera, the frames read on a worker thread.
class QtMedia : public MediaPlugin {
public:
    std::unique_ptr<ResultSoundPlayer> createSoundPlayer() override;
    Camera *createCamera(QObject *parent) override;
    std::unique_ptr<FrameReader>
    createFrameReader(std::function<void(const QString &)> onFrameRead) override;
};

} // namespace tallivo
