#include "sound_effect_player.h"

#include "services/logging.h"

#include <QSoundEffect>

namespace tallivo {

const QUrl SoundEffectPlayer::successSound(QStringLiteral("qrc:/sounds/result_success.wav"));
const QUrl SoundEffectPlayer::failureSound(QStringLiteral("qrc:/sounds/result_failure.wav"));

namespace {

QSoundEffect *makeEffect(const QUrl &source, QObject *parent) {
    auto *effect = new QSoundEffect(parent);
    effect->setSource(source);
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            qCWarning(lcCheckIn).noquote() << "Result sound cannot be played:" << effect->source();
    });
    return effect;
}

} // namespace

SoundEffectPlayer::SoundEffectPlayer(QObject *parent)
    : QObject(parent) {}

SoundEffectPlayer::~SoundEffectPlayer() = default;

void SoundEffectPlayer::play(bool success) {
    if (!m_success) {
        // Both at once: the other sound is then loaded before it is first needed.
        m_success = makeEffect(successSound, this);
        m_failure = makeEffect(failureSound, this);
    }
    // A new result cuts off the sound of the one before, so that the two never mix.
    m_success->stop();
    m_failure->stop();
    (success ? m_success : m_failure)->play();
}

} // namespace tallivo
