/*
 * Fills the selects of the settings page, reads the stored settings into them and stores what the
 * user chooses. start() builds the entry lists first and then starts the read, which sets all
 * current values and tells the view once. A choice comes back as a string, becomes the shown value
 * and is stored by a detached task. The two scanner modes are stored together, taken from the two
 * shown values, while the guard time, sound and tint go out one by one.
 */
#include "settings_page_state.h"

#include "entities/failure.h"
#include "entities/scanner_settings.h"
#include "services/detached.h"
#include "services/logging.h"

#include <QVariantMap>

namespace tallivo {

namespace {

// One entry of a select. The value is the string the page keeps as its current choice, so it must
// be spelled exactly like the member it is matched with; the text is only shown.
QVariantMap selectEntry(const QString &value, const QString &text) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// These two strings stay between the page and its selects; the feedback service is given a bool.
const QString switchOn = QStringLiteral("on");
const QString switchOff = QStringLiteral("off");

QString switchValue(bool on) {
    return on ? switchOn : switchOff;
}

// Zero means that the guard is off, so 0 gives "Aus" and 3 gives "3 Sekunden", both indented like
// the other entries.
QString repeatGuardText(int seconds) {
    return seconds == 0 ? QStringLiteral("    Aus")
                        : QStringLiteral("    %1 Sekunden").arg(seconds);
}

} // namespace

SettingsPageState::SettingsPageState(QObject *parent)
    : QObject(parent) {}

void SettingsPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    // Services are made over the context's parts; a new context needs new ones.
    m_scannerSettingsService.reset();
    emit contextChanged();
}

QString SettingsPageState::checkinModeText(CheckinMode mode) {
    switch (mode) {
    case CheckinMode::checkIn:
        return QStringLiteral("    Nur Einchecken");
    case CheckinMode::checkOut:
        return QStringLiteral("    Nur Auschecken");
    case CheckinMode::checkInAndOut:
        return QStringLiteral("    Ein/Auschecken");
    }
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // warn when a new mode has no text here.
    return {};
}

QString SettingsPageState::escortCheckinModeText(EscortCheckinMode mode) {
    switch (mode) {
    case EscortCheckinMode::manualSelection:
        return QStringLiteral("    Zeige Gäste zum auswählen");
    case EscortCheckinMode::all:
        return QStringLiteral("    Alle");
    case EscortCheckinMode::mainGuestOnly:
        return QStringLiteral("    Nur Hauptgast");
    }
    return {};
}

void SettingsPageState::start() {
    if (m_started)
        return;
    // Set before the work begins, so a second call returns at once even while the settings are
    // still being read.
    m_started = true;
    qCDebug(lcSettings) << "Settings page created";
    // The entries have to exist before the read sets the current values, or a value would have no
    // entry to match.
    initDropDowns();
    startDetached(loadSelectedOptions(), "loadSelectedOptions");
}

void SettingsPageState::initDropDowns() {
    // Each list is emptied before it is filled, so calling this again does not double the entries.
    m_checkinModeTexts.clear();
    for (CheckinMode mode : allCheckinModes())
        m_checkinModeTexts.append({mode, checkinModeText(mode)});
    m_checkinModeItems.clear();
    for (const auto &[mode, text] : std::as_const(m_checkinModeTexts))
        m_checkinModeItems.append(selectEntry(toStoredText(mode), text));

    m_escortCheckinModeTexts.clear();
    for (EscortCheckinMode mode : allEscortCheckinModes())
        m_escortCheckinModeTexts.append({mode, escortCheckinModeText(mode)});
    // The entry's value is the mode's stored text, which saveCurrentScannerSettings() turns back
    // into the mode.
    m_escortCheckinModeItems.clear();
    for (const auto &[mode, text] : std::as_const(m_escortCheckinModeTexts))
        m_escortCheckinModeItems.append(selectEntry(toStoredText(mode), text));

    m_repeatGuardItems.clear();
    for (int seconds : ScanFeedbackSettings::repeatGuardChoices)
        m_repeatGuardItems.append(selectEntry(QString::number(seconds), repeatGuardText(seconds)));
    m_switchItems = {selectEntry(switchOn, QStringLiteral("    Ja")),
                     selectEntry(switchOff, QStringLiteral("    Nein"))};
    emit itemsChanged();
}

QCoro::Task<void> SettingsPageState::loadSelectedOptions() {
    // The page may be destroyed while the coroutine is suspended; members may be touched after a
    // co_await only once this pointer has been checked.
    QPointer self(this);
    if (!m_context) {
        qCWarning(lcSettings) << "Settings page has no context; settings not read";
        co_return;
    }
    if (!m_scannerSettingsService)
        m_scannerSettingsService.emplace(m_context->services());

    ScannerSettings settings;
    // The failure is only noted in the handlers, because the feedback settings must still be read
    // and co_await is not allowed inside a catch block.
    bool unreadable = false;
    try {
        settings = co_await m_scannerSettingsService->getScannerSettings();
    } catch (const Failure &failure) {
        qCWarning(lcSettings).noquote()
            << "Scanner settings unreadable, showing the defaults:" << failure.description();
        unreadable = true;
    } catch (const TypeError &error) {
        qCWarning(lcSettings).noquote()
            << "Scanner settings unreadable, showing the defaults:" << error.description();
        unreadable = true;
    }
    // The context (and its store) may have gone while the scanner settings were read.
    if (!self || !m_context)
        co_return;
    const ScanFeedbackSettings feedback =
        co_await ScanFeedbackSettingsService(m_context->services()).getScanFeedbackSettings();
    // The context is not needed from here on, so only the page itself is checked.
    if (!self)
        co_return;
    // Unreadable settings fall back to the defaults on screen, so that one choice stores both
    // keys again and repairs the device.
    if (unreadable)
        settings = ScannerSettings::defaults;
    // Nothing is assigned before both reads have ended, and one signal covers all values, so the
    // view never shows a half-loaded state.
    m_checkinModeValue = toStoredText(settings.checkinMode);
    m_escortCheckinModeValue = toStoredText(settings.escortCheckinMode);
    m_settingsUnreadable = unreadable;
    m_repeatGuardValue = QString::number(feedback.repeatGuardSeconds);
    m_resultSoundValue = switchValue(feedback.resultSound);
    m_resultTintValue = switchValue(feedback.resultTint);
    emit stateChanged();
}

void SettingsPageState::onSelect1Changed(const QString &value) {
    qCDebug(lcSettings).noquote() << "Check-in mode chosen:" << value;
    m_checkinModeValue = value;
    // Cleared because the save below writes both modes: the one just chosen and the other one as
    // shown, even if that is still a default.
    m_settingsUnreadable = false;
    emit stateChanged();
    saveCurrentScannerSettings();
}

void SettingsPageState::onSelect2Changed(const QString &value) {
    qCDebug(lcSettings).noquote() << "Escort check-in mode chosen:" << value;
    m_escortCheckinModeValue = value;
    m_settingsUnreadable = false;
    emit stateChanged();
    saveCurrentScannerSettings();
}

void SettingsPageState::saveCurrentScannerSettings() {
    const std::optional<CheckinMode> checkinMode = checkinModeFromStoredText(m_checkinModeValue);
    const std::optional<EscortCheckinMode> escortMode =
        escortCheckinModeFromStoredText(m_escortCheckinModeValue);
    // Both modes go into one ScannerSettings, so a single unknown text keeps the pair from being
    // stored.
    if (!checkinMode || !escortMode) {
        qCWarning(lcSettings).noquote() << "Not storing unknown scanner modes" << m_checkinModeValue
                                        << m_escortCheckinModeValue;
        return;
    }
    if (!m_context) {
        qCWarning(lcSettings) << "Settings page has no context; settings not stored";
        return;
    }
    if (!m_scannerSettingsService)
        m_scannerSettingsService.emplace(m_context->services());
    // Not awaited: the view already shows the choice while the store is being written.
    startDetached(
        m_scannerSettingsService->setScannerSettings(ScannerSettings{*checkinMode, *escortMode}),
        "setScannerSettings");
}

} // namespace tallivo

namespace tallivo {

// Each of these stores its own key alone; the scanner modes are not written again.

void SettingsPageState::onRepeatGuardChanged(const QString &value) {
    qCDebug(lcSettings).noquote() << "Repeat guard chosen:" << value;
    bool ok = false;
    const int seconds = value.toInt(&ok);
    // toInt() returns 0 on failure, and 0 is itself a choice, so without ok the text "abc" would
    // switch the guard off. "5" parses but is refused because it is not among the choices.
    if (!ok || !ScanFeedbackSettings::repeatGuardChoices.contains(seconds)) {
        qCWarning(lcSettings).noquote() << "Not storing unknown guard time" << value;
        return;
    }
    m_repeatGuardValue = value;
    emit stateChanged();
    if (m_context)
        startDetached(
            ScanFeedbackSettingsService(m_context->services()).setRepeatGuardSeconds(seconds),
            "setRepeatGuardSeconds");
}

void SettingsPageState::onResultSoundChanged(const QString &value) {
    qCDebug(lcSettings).noquote() << "Result sound chosen:" << value;
    // Other texts are dropped here, since the comparison with switchOn below would store them as
    // off.
    if (value != switchOn && value != switchOff)
        return;
    m_resultSoundValue = value;
    emit stateChanged();
    if (m_context)
        startDetached(
            ScanFeedbackSettingsService(m_context->services()).setResultSound(value == switchOn),
            "setResultSound");
}

void SettingsPageState::onResultTintChanged(const QString &value) {
    qCDebug(lcSettings).noquote() << "Result tint chosen:" << value;
    // The same check as for the sound, so an unknown text changes neither the shown value nor the
    // stored one.
    if (value != switchOn && value != switchOff)
        return;
    m_resultTintValue = value;
    emit stateChanged();
    if (m_context)
        startDetached(
            ScanFeedbackSettingsService(m_context->services()).setResultTint(value == switchOn),
            "setResultTint");
}

} // namespace tallivo
