#pragma once

#include "app_context.h"
#include "auth_check_state.h"
#include "entities/checkin_mode.h"
#include "entities/escort_checkin_mode.h"
#include "services/scan_feedback_settings_service.h"
#include "services/scanner_settings_service.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tallivo {

// State of the SETTINGS tab: the two scanner modes, the repeat guard time and the two result
// feedback switches, read once when the menu is built and stored at every choice.
class SettingsPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString checkinModeValue READ checkinModeValue NOTIFY stateChanged)
    Q_PROPERTY(QString escortCheckinModeValue READ escortCheckinModeValue NOTIFY stateChanged)
    Q_PROPERTY(QVariantList checkinModeItems READ checkinModeItems NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList escortCheckinModeItems READ escortCheckinModeItems NOTIFY itemsChanged)
    // True after the stored settings could not be read and before the user's first choice: the
    // selects then show the default modes, which are not yet what the store holds.
    Q_PROPERTY(bool settingsUnreadable READ settingsUnreadable NOTIFY stateChanged)
    // The guard time in seconds ("0", "3" or "10") and the two switches ("on" or "off").
    Q_PROPERTY(QString repeatGuardValue READ repeatGuardValue NOTIFY stateChanged)
    Q_PROPERTY(QString resultSoundValue READ resultSoundValue NOTIFY stateChanged)
    Q_PROPERTY(QString resultTintValue READ resultTintValue NOTIFY stateChanged)
    Q_PROPERTY(QVariantList repeatGuardItems READ repeatGuardItems NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList switchItems READ switchItems NOTIFY itemsChanged)
public:
    explicit SettingsPageState(QObject *parent = nullptr);

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);

    QString checkinModeValue() const { return m_checkinModeValue; }
    QString escortCheckinModeValue() const { return m_escortCheckinModeValue; }
    QVariantList checkinModeItems() const { return m_checkinModeItems; }
    QVariantList escortCheckinModeItems() const { return m_escortCheckinModeItems; }
    bool settingsUnreadable() const { return m_settingsUnreadable; }
    QString repeatGuardValue() const { return m_repeatGuardValue; }
    QString resultSoundValue() const { return m_resultSoundValue; }
    QString resultTintValue() const { return m_resultTintValue; }
    QVariantList repeatGuardItems() const { return m_repeatGuardItems; }
    QVariantList switchItems() const { return m_switchItems; }

    // The shown text of each mode, in the enumerations' order.
    static QString checkinModeText(CheckinMode mode);
    static QString escortCheckinModeText(EscortCheckinMode mode);

    // Start-up work: fills the selects and starts reading the settings. Runs once, when the
    // component is complete (or when a test calls it).
    Q_INVOKABLE void start();

    void initDropDowns();
    QCoro::Task<void> loadSelectedOptions();
    Q_INVOKABLE void onSelect1Changed(const QString &value);
    Q_INVOKABLE void onSelect2Changed(const QString &value);
    Q_INVOKABLE void onRepeatGuardChanged(const QString &value);
    Q_INVOKABLE void onResultSoundChanged(const QString &value);
    Q_INVOKABLE void onResultTintChanged(const QString &value);
    void saveCurrentScannerSettings();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void contextChanged();
    void stateChanged();
    void itemsChanged();

private:
    QPointer<AppContext> m_context;
    std::optional<ScannerSettingsService> m_scannerSettingsService;

    QString m_checkinModeValue;
    QString m_escortCheckinModeValue;
    QList<QPair<CheckinMode, QString>> m_checkinModeTexts;
    QList<QPair<EscortCheckinMode, QString>> m_escortCheckinModeTexts;
    QVariantList m_checkinModeItems;
    QVariantList m_escortCheckinModeItems;
    bool m_settingsUnreadable = false;
    QString m_repeatGuardValue;
    QString m_resultSoundValue;
    QString m_resultTintValue;
    QVariantList m_repeatGuardItems;
    QVariantList m_switchItems;
    bool m_started = false;
};

} // namespace tallivo
