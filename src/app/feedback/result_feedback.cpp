#include "result_feedback.h"

#include "services/detached.h"
#include "services/logging.h"
#include "services/scan_feedback_settings_service.h"
#include "sound_effect_player.h"

namespace tallivo {

ResultFeedback::ResultFeedback(QObject *parent)
    : QObject(parent) {}

ResultFeedback::~ResultFeedback() = default;

void ResultFeedback::setContext(AppContext *context) {
    m_context = context;
}

void ResultFeedback::setSoundPlayer(ResultSoundPlayer *player) {
    m_player = player;
}

ResultSoundPlayer &ResultFeedback::player() {
    if (m_player)
        return *m_player;
    if (!m_ownPlayer)
        m_ownPlayer = std::make_unique<SoundEffectPlayer>();
    return *m_ownPlayer;
}

void ResultFeedback::report(bool success) {
    startDetached(reportResult(success), "result feedback");
}

QCoro::Task<void> ResultFeedback::reportResult(bool success) {
    QPointer self(this);
    ScanFeedbackSettings settings = ScanFeedbackSettings::defaults;
    if (m_context)
        settings =
            co_await ScanFeedbackSettingsService(m_context->services()).getScanFeedbackSettings();
    if (!self)
        co_return;
    if (settings.resultSound)
        player().play(success);
    if (settings.resultTint)
        emit tintRequested(success);
}

} // namespace tallivo
