/*
 * Turns a result into a sound and a tint signal, as the stored settings allow. report() starts
 * reportResult() detached; that waits for the settings first and looks for a player only when the
 * sound is switched on, so a silent setup makes none.
 */
#include "result_feedback.h"

#include "platform/media_plugin.h"
#include "services/detached.h"
#include "services/scan_feedback_settings_service.h"

#include <utility>

namespace tallivo {

ResultFeedback::ResultFeedback(QObject *parent)
    : QObject(parent) {}

ResultFeedback::~ResultFeedback() = default;

void ResultFeedback::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    // The player comes from the new context's plug-in.
    m_ownPlayer.reset();
    m_ownPlayerMade = false;
}

void ResultFeedback::setSoundPlayer(ResultSoundPlayer *player) {
    m_player = player;
}

ResultSoundPlayer *ResultFeedback::player() {
    if (m_player)
        return m_player;
    // One attempt for each context, even if it fails: later results stay silent without asking the
    // plug-in again. Without a context the flag stays unset.
    if (m_context && !std::exchange(m_ownPlayerMade, true)) {
        MediaPluginLoader *media = m_context->mediaPlugin();
        if (MediaPlugin *plugin = media ? media->plugin() : nullptr)
            m_ownPlayer = plugin->createSoundPlayer();
    }
    return m_ownPlayer.get();
}

void ResultFeedback::report(bool success) {
    startDetached(reportResult(success), "result feedback");
}

QCoro::Task<void> ResultFeedback::reportResult(bool success) {
    // The object can be destroyed while the settings are awaited. The guard lives in the
    // coroutine, so it can be checked before any member is touched again.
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
