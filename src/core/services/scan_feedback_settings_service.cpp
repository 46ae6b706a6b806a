/*
 * Loads and saves three scan feedback values in the LocalStore. Each operation opens the store
 * first and looks at its pointer again after the wait, since the store may be destroyed while the
 * coroutine is suspended. Reading replaces a missing or unusable value by its default, while the
 * setters let failures through to their caller.
 */
#include "scan_feedback_settings_service.h"

#include "logging.h"
#include "store_guard.h"

namespace tallivo {

// Takes its values from the member initialisers: a guard of 3 seconds, sound and tint on.
const ScanFeedbackSettings ScanFeedbackSettings::defaults{};
const QList<int> ScanFeedbackSettings::repeatGuardChoices{0, 3, 10};

const QString ScanFeedbackSettingsService::repeatGuardKey =
    QStringLiteral("scanner_repeat_guard_seconds");
const QString ScanFeedbackSettingsService::resultSoundKey = QStringLiteral("scanner_result_sound");
const QString ScanFeedbackSettingsService::resultTintKey = QStringLiteral("scanner_result_tint");

namespace {

// Switches are stored as 1 and 0; anything else keeps the default.
bool readSwitch(const LocalStore &store, const QString &key, bool fallback) {
    // getInt() gives nothing both for an absent key and for text that is no integer, so both take
    // the fallback here without a second warning. A stored 2 gets as far as the warning below.
    const std::optional<qint64> value = store.getInt(key);
    if (!value)
        return fallback;
    if (*value == 0 || *value == 1)
        return *value == 1;
    qCWarning(lcSettings).noquote() << "Stored" << key << "is no switch value; default used";
    return fallback;
}

} // namespace

ScanFeedbackSettingsService::ScanFeedbackSettingsService(ServiceContext context)
    : m_context(context) {}

QCoro::Task<ScanFeedbackSettings> ScanFeedbackSettingsService::getScanFeedbackSettings() {
    // Copied into the coroutine frame, so nothing after the wait needs this service object.
    const QPointer<LocalStore> store = m_context.store;
    ScanFeedbackSettings settings = ScanFeedbackSettings::defaults;
    try {
        co_await requireStore(store).open();
    } catch (const Failure &failure) {
        // A door without these settings still works: with the defaults.
        qCWarning(lcSettings).noquote()
            << "Scan feedback settings unreadable, defaults used:" << failure.description();
        co_return settings;
    }
    // The QPointer turns null if the store was destroyed during open().
    if (!store)
        co_return settings;
    // The cast to int comes after the membership test; a stored 5 fails that test and leaves the
    // default 3 in place.
    if (const std::optional<qint64> seconds = store->getInt(repeatGuardKey)) {
        if (ScanFeedbackSettings::repeatGuardChoices.contains(*seconds))
            settings.repeatGuardSeconds = int(*seconds);
        else
            qCWarning(lcSettings) << "Stored guard time" << *seconds
                                  << "is no choice; default used";
    }
    settings.resultSound = readSwitch(*store, resultSoundKey, settings.resultSound);
    settings.resultTint = readSwitch(*store, resultTintKey, settings.resultTint);
    co_return settings;
}

QCoro::Task<void> ScanFeedbackSettingsService::setRepeatGuardSeconds(int seconds) {
    const QPointer<LocalStore> store = m_context.store;
    // When open() throws, the call ends before the stored value is touched.
    co_await requireStore(store).open();
    co_await requireStore(store).setInt(repeatGuardKey, seconds);
}

QCoro::Task<void> ScanFeedbackSettingsService::setResultSound(bool on) {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    // Written as 1 or 0, the two values readSwitch() accepts.
    co_await requireStore(store).setInt(resultSoundKey, on ? 1 : 0);
}

QCoro::Task<void> ScanFeedbackSettingsService::setResultTint(bool on) {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    co_await requireStore(store).setInt(resultTintKey, on ? 1 : 0);
}

} // namespace tallivo
