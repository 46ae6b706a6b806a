#include "search_fixture.h"

#include "custom_select_state.h"
#include "services/scanner_settings_service.h"
#include "settings_page_state.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tallivo;

Q_DECLARE_METATYPE(tallivo::ScannerSettings)
using tallivo::testing::SearchFixture;

namespace {

QVariantMap entry(const QString &value, const QString &text) {
    return {{"value", value}, {"text", text}};
}

} // namespace

class TestSettingsPageState : public QObject {
    Q_OBJECT

    SearchFixture f;

    std::unique_ptr<SettingsPageState> shownState() {
        auto state = std::make_unique<SettingsPageState>();
        state->setContext(f.context());
        state->setAuthCheck(f.authCheck.get());
        state->setSnackbarManager(&f.snackbarManager);
        QSignalSpy updated(state.get(), &SettingsPageState::stateChanged);
        state->start();
        if (state->checkinModeValue().isEmpty() && !updated.wait(5000))
            return nullptr;
        return state;
    }

    void store(const QString &checkinMode, const QString &escortMode) {
        awaitTask(f.store->setString("scanner_checkin_mode", checkinMode));
        awaitTask(f.store->setString("scanner_escort_checkin_mode", escortMode));
    }

    std::optional<QString> stored(const QString &key) {
        awaitTask(f.store->open());
        return f.store->getString(key);
    }

    // What the check-in screen reads at its next scan.
    ScannerSettings readByNextScan() {
        ScannerSettingsService service(f.services());
        return awaitTask(service.getScannerSettings());
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init() {
        awaitTask(f.store->open());
        awaitTask(f.store->remove("scanner_checkin_mode"));
        awaitTask(f.store->remove("scanner_escort_checkin_mode"));
    }

    void entriesAndDefaults() {
        auto state = shownState();
        QVERIFY(state);
        QCOMPARE(state->checkinModeItems(),
                 (QVariantList{entry("CheckinMode.checkIn", "    Nur Einchecken"),
                               entry("CheckinMode.checkOut", "    Nur Auschecken"),
                               entry("CheckinMode.checkInAndOut", "    Ein/Auschecken")}));
        QCOMPARE(state->escortCheckinModeItems(),
                 (QVariantList{
                     entry("EscortCheckinMode.manualSelection", "    Zeige Gäste zum auswählen"),
                     entry("EscortCheckinMode.all", "    Alle"),
                     entry("EscortCheckinMode.mainGuestOnly", "    Nur Hauptgast")}));
        QCOMPARE(state->checkinModeValue(), QStringLiteral("CheckinMode.checkInAndOut"));
        QCOMPARE(state->escortCheckinModeValue(),
                 QStringLiteral("EscortCheckinMode.manualSelection"));
        QVERIFY(!state->settingsUnreadable());
        // Reading writes nothing.
        QCOMPARE(stored("scanner_checkin_mode"), std::nullopt);
    }

    void storedSettingsAreShown() {
        store("CheckinMode.checkOut", "EscortCheckinMode.mainGuestOnly");
        auto state = shownState();
        QVERIFY(state);
        QCOMPARE(state->checkinModeValue(), QStringLiteral("CheckinMode.checkOut"));
        QCOMPARE(state->escortCheckinModeValue(),
                 QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    }

    void everyChoiceStoresBothKeys_data() {
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("checkinMode");
        QTest::addColumn<QString>("escortMode");
        QTest::addColumn<ScannerSettings>("read");

        QTest::newRow("Nur Auschecken")
            << 1 << "CheckinMode.checkOut"
            << "CheckinMode.checkOut"
            << "EscortCheckinMode.manualSelection"
            << ScannerSettings{CheckinMode::checkOut, EscortCheckinMode::manualSelection};
        QTest::newRow("Alle") << 2 << "EscortCheckinMode.all"
                              << "CheckinMode.checkInAndOut"
                              << "EscortCheckinMode.all"
                              << ScannerSettings{CheckinMode::checkInAndOut,
                                                 EscortCheckinMode::all};
        QTest::newRow("the entry already chosen")
            << 1 << "CheckinMode.checkInAndOut"
            << "CheckinMode.checkInAndOut"
            << "EscortCheckinMode.manualSelection" << ScannerSettings::defaults;
    }

    void everyChoiceStoresBothKeys() {
        QFETCH(int, select);
        QFETCH(QString, value);
        QFETCH(QString, checkinMode);
        QFETCH(QString, escortMode);
        QFETCH(ScannerSettings, read);

        auto state = shownState();
        QVERIFY(state);
        if (select == 1)
            state->onSelect1Changed(value);
        else
            state->onSelect2Changed(value);
        // Started without waiting; the store's in-memory view has both values at once.
        QCOMPARE(stored("scanner_checkin_mode"), std::optional<QString>(checkinMode));
        QCOMPARE(stored("scanner_escort_checkin_mode"), std::optional<QString>(escortMode));
        QCOMPARE(readByNextScan(), read);
        QCOMPARE(state->checkinModeValue(), checkinMode);
        QCOMPARE(state->escortCheckinModeValue(), escortMode);
    }

    void laterChoiceWins() {
        auto state = shownState();
        QVERIFY(state);
        state->onSelect1Changed("CheckinMode.checkIn");
        state->onSelect2Changed("EscortCheckinMode.mainGuestOnly");
        state->onSelect1Changed("CheckinMode.checkOut");
        QCOMPARE(readByNextScan(),
                 (ScannerSettings{CheckinMode::checkOut, EscortCheckinMode::mainGuestOnly}));
    }

    void unreadableSettingsCanBeRepaired_data() {
        QTest::addColumn<QString>("storedCheckinMode");
        QTest::addColumn<QString>("storedEscortMode");
        QTest::newRow("name of a newer version") << "CheckinMode.checkInTwice"
                                                 << "EscortCheckinMode.all";
        QTest::newRow("wrong letter case") << "CheckinMode.checkInAndOut"
                                           << "EscortCheckinMode.All";
    }

    void unreadableSettingsCanBeRepaired() {
        QFETCH(QString, storedCheckinMode);
        QFETCH(QString, storedEscortMode);
        store(storedCheckinMode, storedEscortMode);
        {
            ScannerSettingsService service(f.services());
            QVERIFY_THROWS_EXCEPTION(Failure, awaitTask(service.getScannerSettings()));
        }

        auto state = shownState();
        QVERIFY(state);
        QCOMPARE(state->checkinModeValue(), QStringLiteral("CheckinMode.checkInAndOut"));
        QCOMPARE(state->escortCheckinModeValue(),
                 QStringLiteral("EscortCheckinMode.manualSelection"));
        QVERIFY(state->settingsUnreadable());
        // Showing the defaults stores nothing: the faulty texts stay until the user chooses.
        QCOMPARE(stored("scanner_checkin_mode"), std::optional<QString>(storedCheckinMode));

        state->onSelect2Changed("EscortCheckinMode.mainGuestOnly");
        QVERIFY(!state->settingsUnreadable());
        QCOMPARE(readByNextScan(),
                 (ScannerSettings{CheckinMode::checkInAndOut, EscortCheckinMode::mainGuestOnly}));
    }

    void unknownValueIsNotStored() {
        auto state = shownState();
        QVERIFY(state);
        state->onSelect1Changed("CheckinMode.sometimes");
        QCOMPARE(stored("scanner_checkin_mode"), std::nullopt);
    }
};

class TestCustomSelectState : public QObject {
    Q_OBJECT

    const QVariantList entries{QVariantMap{{"value", "a"}, {"text", "   Erstes"}},
                               QVariantMap{{"text", "   Ohne Wert"}},
                               QVariantMap{{"value", QVariant::fromValue(nullptr)}, {"text", "x"}},
                               QVariantMap{{"value", "b"}, {"text", "   Zweites"}}};

private slots:
    void initialValueIsReadOnce() {
        CustomSelectState select;
        select.setEntries(entries);
        select.setInitialValue("b");
        select.start();
        QCOMPARE(select.currentValue(), QStringLiteral("b"));
        QCOMPARE(select.currentIndex(), 3);

        select.setInitialValue("a");
        select.start();
        QCOMPARE(select.currentValue(), QStringLiteral("b"));
        // New entries are shown at once; the choice stays.
        select.setEntries({entries.at(3), entries.at(0)});
        QCOMPARE(select.currentIndex(), 0);
    }

    void everyChoiceIsReported() {
        CustomSelectState select;
        select.setEntries(entries);
        select.setInitialValue("a");
        select.start();
        QSignalSpy changed(&select, &CustomSelectState::changed);
        QSignalSpy valueChanged(&select, &CustomSelectState::currentValueChanged);

        select.choose(0); // the entry already chosen
        select.choose(3);
        select.choose(3);
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(changed.at(2).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(valueChanged.size(), 1);
    }

    void entriesWithoutValueCannotBeChosen() {
        CustomSelectState select;
        select.setEntries(entries);
        select.setInitialValue("b");
        select.start();
        QSignalSpy changed(&select, &CustomSelectState::changed);
        for (int index : {1, 2, -1, 4})
            select.choose(index);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(select.currentValue(), QStringLiteral("b"));
        QCOMPARE(select.currentIndex(), 3);
    }

    void valueMatchingNoEntry() {
        CustomSelectState select;
        select.setEntries(entries);
        select.setInitialValue("gone");
        select.start();
        QCOMPARE(select.currentIndex(), -1);
        select.choose(0);
        QCOMPARE(select.currentIndex(), 0);
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    int status = 0;
    {
        TestSettingsPageState settings;
        status |= QTest::qExec(&settings, argc, argv);
    }
    {
        TestCustomSelectState select;
        status |= QTest::qExec(&select, argc, argv);
    }
    return status;
}

#include "tst_settings_page_state.moc"
