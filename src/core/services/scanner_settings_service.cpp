/*
 * Keeps two scanner modes as text in the LocalStore. They are read as a pair: if either text is
 * missing or empty, both modes come from the defaults, whereas a non-empty text that names no mode
 * makes the read throw. Saving awaits each write before starting the next.
 */
#include "scanner_settings_service.h"

#include "store_guard.h"

namespace tallivo {

namespace {

const QString kCheckinMode = QStringLiteral("scanner_checkin_mode");
const QString kEscortCheckinMode = QStringLiteral("scanner_escort_checkin_mode");

template <typename Mode>
Mode decode(const QString &text, std::optional<Mode> (*fromStoredText)(const QString &),
            const char *typeName) {
    if (const std::optional<Mode> mode = fromStoredText(text))
        return *mode;
    // The message names the part after the first dot: "CheckinMode.abc" is reported as "abc", and
    // a text without a dot is reported whole.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? text : text.mid(dot + 1);
    throw Failure(QStringLiteral("No %1 value is named \"%2\"").arg(QLatin1String(typeName), name));
}

} // namespace

ScannerSettingsService::ScannerSettingsService(ServiceContext context)
    : m_context(context) {}

QCoro::Task<ScannerSettings> ScannerSettingsService::getScannerSettings() {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    // Taken after the wait, with no co_await behind it, so the event loop cannot destroy the store
    // while the reference is in use.
    const LocalStore &view = requireStore(store);
    const QString checkinText = view.getString(kCheckinMode).value_or(QString());
    const QString escortText = view.getString(kEscortCheckinMode).value_or(QString());
    if (checkinText.isEmpty() || escortText.isEmpty())
        co_return ScannerSettings::defaults;
    ScannerSettings settings;
    settings.checkinMode = decode(checkinText, &checkinModeFromStoredText, "CheckinMode");
    settings.escortCheckinMode =
        decode(escortText, &escortCheckinModeFromStoredText, "EscortCheckinMode");
    co_return settings;
}

QCoro::Task<void> ScannerSettingsService::setScannerSettings(ScannerSettings settings) {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    co_await requireStore(store).setString(kCheckinMode, toStoredText(settings.checkinMode));
    // Reached once the first write has been persisted; if that one throws, the stored escort mode
    // keeps its former value.
    co_await requireStore(store).setString(kEscortCheckinMode,
                                           toStoredText(settings.escortCheckinMode));
}

} // namespace tallivo
