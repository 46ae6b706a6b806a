#include "result_feedback.h"

#include "platform/media_plugin.h"
#include "platform/media_plugin_loader.h"
#include "services/detached.h"
#include "services/scan_feedback_settings_service.h"

#include <utility>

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

void ResultFeedback::setMediaPlugin(MediaPluginLoader *media) {
    m_media = media;
    m_ownPlayer.reset();
    m_ownPlayerMade = false;
}

ResultSoundPlayer *ResultFeedback::player() {
    if (m_player)
        return m_player;
    if (!std::exchange(m_ownPlayerMade, true)) {
        MediaPluginLoader &media = m_media ? *m_media : MediaPluginLoader::installed();
        if (MediaPlugin *plugin = media.plugin())
            m_ownPlayer = plugin->createSoundPlayer();
    }
    return m_ownPlayer.get();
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
    if (settings.resultSound) {
        if (ResultSoundPlayer *sound = player())
            sound->play(success);
    }
    if (settings.resultTint)
        emit tintRequested(success);
}

} // namespace tallivo
