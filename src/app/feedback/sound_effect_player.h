#pragma once

#include "platform/result_sound_player.h"

#include <QObject>

class QSoundEffect;

namespace tallivo {

// The two result sounds through QSoundEffect. The effects are made at the first result, so that a
// screen that never shows one never opens the audio output. Without an audio device they fail to
// play, quietly; nothing waits for them.
class SoundEffectPlayer : public QObject, public ResultSoundPlayer {
    Q_OBJECT
public:
    static const QUrl successSound;
    static const QUrl failureSound;

    explicit SoundEffectPlayer(QObject *parent = nullptr);
    ~SoundEffectPlayer() override;

    void play(bool success) override;

private:
    QSoundEffect *m_success = nullptr;
    QSoundEffect *m_failure = nullptr;
};

} // namespace tallivo
