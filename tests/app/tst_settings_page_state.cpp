/*
 * Checks that the settings page and the services that read its values agree on what is stored. The
 * page tests share one store: a case starts with its keys cleared, may write raw texts, starts a
 * page state, makes a choice through its handlers, and reads the result back from the store and
 * through a newly made service. Cases about values left in the settings file or about failing
 * reads use a separate store of their own. The select state is tested alone, without a store. A
 * main function of its own runs both test classes and joins their results.
 */
#include "search_fixture.h"

#include "custom_select_state.h"
#include "services/scan_feedback_settings_service.h"
#include "services/scanner_settings_service.h"
#include "settings_page_state.h"
#include "test_store.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tallivo;

// Test table columns carry their values by metatype, so both settings structs are declared here
// for addColumn and QFETCH.
Q_DECLARE_METATYPE(tallivo::ScannerSettings)
Q_DECLARE_METATYPE(tallivo::ScanFeedbackSettings)
using tallivo::testing::SearchFixture;

namespace {

// Plain keys as an earlier run left them in the settings file.
using StoredValues = QList<std::pair<QString, QVariant>>;

// Builds the map expected for one list entry. The text is compared exactly, including its leading
// spaces.
QVariantMap entry(const QString &value, const QString &text) {
    return {{"value", value}, {"text", text}};
}

} // namespace

// The fixture and its store live as long as this object, so what one case stores would reach the
// next if init() did not remove it.
class TestSettingsPageState : public QObject {
    Q_OBJECT

    SearchFixture f;

    // Returns a page state that has finished loading, or null if that takes longer than five
    // seconds. QVERIFY cannot be used in a function that returns a value, so each caller checks
    // the pointer itself.
    std::unique_ptr<SettingsPageState> shownState() {
        auto state = std::make_unique<SettingsPageState>();
        state->setContext(f.context());
        state->context()->setSessionHolder(f.authCheck.get());
        state->context()->setBanners(&f.snackbarManager);
        // The spy exists before start() so that no change signal is missed while loading.
        QSignalSpy updated(state.get(), &SettingsPageState::stateChanged);
        state->start();
        // An empty check-in mode means that loading is still under way. If start() has already
        // filled it, waiting for another signal could run into the timeout.
        if (state->checkinModeValue().isEmpty() && !updated.wait(5000))
            return nullptr;
        return state;
    }

    // Writes the texts straight to the store, past the settings service, so that a case can also
    // leave names there that the service refuses to read.
    void store(const QString &checkinMode, const QString &escortMode) {
        awaitTask(f.store->setString("scanner_checkin_mode", checkinMode));
        awaitTask(f.store->setString("scanner_escort_checkin_mode", escortMode));
    }

    // Gives the raw text under a key, or nullopt if the key is absent, which lets a case tell
    // "nothing written" from "default written".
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
    // QTest calls this before each test function and again before each data row. The checks for
    // defaults and for absent keys rely on it, and a new settings key used by these cases must be
    // removed here as well.
    void init() {
        awaitTask(f.store->open());
        awaitTask(f.store->remove("scanner_checkin_mode"));
        awaitTask(f.store->remove("scanner_escort_checkin_mode"));
        for (const QString &key : {ScanFeedbackSettingsService::repeatGuardKey,
                                   ScanFeedbackSettingsService::resultSoundKey,
                                   ScanFeedbackSettingsService::resultTintKey})
            awaitTask(f.store->remove(key));
    }

    // Nothing is stored at this point, so the values shown are the defaults, and showing them must
    // leave the store empty.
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

    // In the select column, 1 is the check-in mode and 2 the escort mode. The two text columns are
    // what must be in the store afterwards, and the last one is the same pair as the service
    // returns it.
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
        // The default is already shown but not yet stored. Choosing it must still write both keys.
        QTest::newRow("the entry already chosen")
            << 1 << "CheckinMode.checkInAndOut"
            << "CheckinMode.checkInAndOut"
            << "EscortCheckinMode.manualSelection" << ScannerSettings::defaults;
    }

    // A choice in one select also stores the value shown in the other. In the row "Alle" only the
    // escort mode is chosen, yet the check-in key, absent before, then holds
    // CheckinMode.checkInAndOut.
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

    // Three choices follow each other without waiting for the writes. The pairs are checkIn with
    // manualSelection, checkIn with mainGuestOnly, and checkOut with mainGuestOnly. Only the last
    // may remain, so this fails if writes overtake each other or if a later choice forgets an
    // earlier one in the other select.
    void laterChoiceWins() {
        auto state = shownState();
        QVERIFY(state);
        state->onSelect1Changed("CheckinMode.checkIn");
        state->onSelect2Changed("EscortCheckinMode.mainGuestOnly");
        state->onSelect1Changed("CheckinMode.checkOut");
        QCOMPARE(readByNextScan(),
                 (ScannerSettings{CheckinMode::checkOut, EscortCheckinMode::mainGuestOnly}));
    }

    // Each row pairs one faulty name with one valid name. The second row differs from a valid name
    // only in its capital A, so names must match exactly.
    void unreadableSettingsCanBeRepaired_data() {
        QTest::addColumn<QString>("storedCheckinMode");
        QTest::addColumn<QString>("storedEscortMode");
        QTest::newRow("name of a newer version") << "CheckinMode.checkInTwice"
                                                 << "EscortCheckinMode.all";
        QTest::newRow("wrong letter case") << "CheckinMode.checkInAndOut"
                                           << "EscortCheckinMode.All";
    }

    // The service throws on a faulty name, while the page still opens with defaults, reports the
    // problem and lets the next choice replace the stored texts.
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
        // Both selects fall back together, even the one whose text was valid: the first row stores
        // EscortCheckinMode.all, but manualSelection is shown.
        QCOMPARE(state->checkinModeValue(), QStringLiteral("CheckinMode.checkInAndOut"));
        QCOMPARE(state->escortCheckinModeValue(),
                 QStringLiteral("EscortCheckinMode.manualSelection"));
        QVERIFY(state->settingsUnreadable());
        // Showing the defaults stores nothing: the faulty texts stay until the user chooses.
        QCOMPARE(stored("scanner_checkin_mode"), std::optional<QString>(storedCheckinMode));

        // One choice is enough to repair both keys because both are written. In the first row
        // checkInTwice is replaced by the shown checkInAndOut, although only the escort mode was
        // chosen.
        state->onSelect2Changed("EscortCheckinMode.mainGuestOnly");
        QVERIFY(!state->settingsUnreadable());
        QCOMPARE(readByNextScan(),
                 (ScannerSettings{CheckinMode::checkInAndOut, EscortCheckinMode::mainGuestOnly}));
    }

    // The guard entries use the number of seconds as their value, with "0" for off, and both
    // switches share one list.
    void feedbackEntriesAndDefaults() {
        auto state = shownState();
        QVERIFY(state);
        QCOMPARE(state->repeatGuardItems(),
                 (QVariantList{entry("0", "    Aus"), entry("3", "    3 Sekunden"),
                               entry("10", "    10 Sekunden")}));
        QCOMPARE(state->switchItems(),
                 (QVariantList{entry("on", "    Ja"), entry("off", "    Nein")}));
        QCOMPARE(state->repeatGuardValue(), QStringLiteral("3"));
        QCOMPARE(state->resultSoundValue(), QStringLiteral("on"));
        QCOMPARE(state->resultTintValue(), QStringLiteral("on"));
        QCOMPARE(stored(ScanFeedbackSettingsService::repeatGuardKey), std::nullopt);
    }

    // The switches use "on" and "off" in the select but "1" and "0" in the store. The marker
    // "<absent>" means that the key must not exist afterwards.
    void feedbackChoicesAreStoredAndRead_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ScanFeedbackSettings>("read");

        // Equal to 3 seconds with sound and tint on; each row that stores a different value
        // changes just one of the three fields.
        const ScanFeedbackSettings d = ScanFeedbackSettings::defaults;
        QTest::newRow("guard off") << "guard"
                                   << "0" << ScanFeedbackSettingsService::repeatGuardKey << "0"
                                   << ScanFeedbackSettings{0, true, true};
        QTest::newRow("guard 10 s") << "guard"
                                    << "10" << ScanFeedbackSettingsService::repeatGuardKey << "10"
                                    << ScanFeedbackSettings{10, true, true};
        QTest::newRow("sound off") << "sound"
                                   << "off" << ScanFeedbackSettingsService::resultSoundKey << "0"
                                   << ScanFeedbackSettings{3, false, true};
        QTest::newRow("tint off") << "tint"
                                  << "off" << ScanFeedbackSettingsService::resultTintKey << "0"
                                  << ScanFeedbackSettings{3, true, false};
        // The default is already on, so the read result does not change; what this row proves is
        // that an explicit "1" is written.
        QTest::newRow("tint on again")
            << "tint"
            << "on" << ScanFeedbackSettingsService::resultTintKey << "1" << d;
        // Only offered values are accepted. 5 is a plausible time but not in the list, so nothing
        // is stored and the service still returns 3 seconds.
        QTest::newRow("guard time not offered")
            << "guard"
            << "5" << ScanFeedbackSettingsService::repeatGuardKey << "<absent>" << d;
        QTest::newRow("switch value unknown")
            << "sound"
            << "loud" << ScanFeedbackSettingsService::resultSoundKey << "<absent>" << d;
    }

    // Follows one choice through all its stages: the raw text in the store, the settings read by
    // the service, and the values shown by a second page state.
    void feedbackChoicesAreStoredAndRead() {
        QFETCH(QString, select);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(ScanFeedbackSettings, read);

        auto state = shownState();
        QVERIFY(state);
        if (select == QLatin1String("guard"))
            state->onRepeatGuardChanged(value);
        else if (select == QLatin1String("sound"))
            state->onResultSoundChanged(value);
        else
            state->onResultTintChanged(value);
        // The fetched column hides the method of the same name, hence the explicit this. An absent
        // key is turned into the marker so that both cases fit one comparison.
        QCOMPARE(this->stored(key).value_or(QStringLiteral("<absent>")), stored);
        // The scanner modes are not written by these choices.
        QCOMPARE(this->stored("scanner_checkin_mode"), std::nullopt);
        ScanFeedbackSettingsService service(f.services());
        QCOMPARE(awaitTask(service.getScanFeedbackSettings()), read);
        // A new SETTINGS tab (after a log-out) shows what is stored.
        auto again = shownState();
        QVERIFY(again);
        QCOMPARE(again->repeatGuardValue(), QString::number(read.repeatGuardSeconds));
        QCOMPARE(again->resultSoundValue(), QString(read.resultSound ? "on" : "off"));
        QCOMPARE(again->resultTintValue(), QString(read.resultTint ? "on" : "off"));
    }

    // The file holds numbers here, where the page's own choices are compared as text. Unlike the
    // scanner modes, where one faulty name makes the whole read fail, these values are judged one
    // by one: a guard time of 7 becomes 3, while the sound switch stored beside it stays off.
    void storedFeedbackValuesAreChecked_data() {
        QTest::addColumn<StoredValues>("file");
        QTest::addColumn<ScanFeedbackSettings>("read");

        const QString guard = ScanFeedbackSettingsService::repeatGuardKey;
        const QString sound = ScanFeedbackSettingsService::resultSoundKey;
        const QString tint = ScanFeedbackSettingsService::resultTintKey;
        using File = StoredValues;
        QTest::newRow("nothing stored") << File{} << ScanFeedbackSettings::defaults;
        QTest::newRow("all three")
            << File{{guard, 10}, {sound, 0}, {tint, 0}} << ScanFeedbackSettings{10, false, false};
        // Each value that is no choice falls back alone.
        QTest::newRow("guard time not offered")
            << File{{guard, 7}, {sound, 0}} << ScanFeedbackSettings{3, false, true};
        QTest::newRow("negative guard time") << File{{guard, -3}} << ScanFeedbackSettings::defaults;
        // The word is not taken as "off" even though it reads that way: sound stays on, and only
        // the tint is switched off by its 0.
        QTest::newRow("switch that is a word")
            << File{{sound, "aus"}, {tint, 0}} << ScanFeedbackSettings{3, true, false};
        QTest::newRow("switch 2") << File{{tint, 2}} << ScanFeedbackSettings::defaults;
    }

    // The file is written before the restart, so the service meets the values as a new run of the
    // program would find them.
    void storedFeedbackValuesAreChecked() {
        QFETCH(StoredValues, file);
        QFETCH(ScanFeedbackSettings, read);
        TestStore store;
        store.writeSettingsFile(file);
        store.restart();
        ScanFeedbackSettingsService service(store.context());
        QCOMPARE(awaitTask(service.getScanFeedbackSettings()), read);
    }

    // A store whose reads fail must not keep the page from opening; both the service and the page
    // fall back to the defaults.
    void unreadableStoreGivesFeedbackDefaults() {
        TestStore store;
        // The stored 10 differs from the default 3, so the checks below can tell a fallback from a
        // value that was read after all.
        store.writeSettingsFile({{ScanFeedbackSettingsService::repeatGuardKey, 10}});
        store.restart();
        store.credentials->failReads = true;
        ScanFeedbackSettingsService service(store.context());
        QCOMPARE(awaitTask(service.getScanFeedbackSettings()), ScanFeedbackSettings::defaults);

        // Declared before the page state, which is given its address and is destroyed first.
        AppContext context(store.context(), nullptr, nullptr);
        SettingsPageState state;
        state.setContext(&context);
        QSignalSpy updated(&state, &SettingsPageState::stateChanged);
        state.start();
        // The signal may already have come during start(), and wait() reacts only to later ones,
        // so the spy's content is checked first.
        QVERIFY(!updated.isEmpty() || updated.wait(5000));
        QCOMPARE(state.repeatGuardValue(), QStringLiteral("3"));
        QCOMPARE(state.resultSoundValue(), QStringLiteral("on"));
    }

    // A name outside the list is dropped before it reaches the store, so the page cannot itself
    // cause the unreadable state tested above.
    void unknownValueIsNotStored() {
        auto state = shownState();
        QVERIFY(state);
        state->onSelect1Changed("CheckinMode.sometimes");
        QCOMPARE(stored("scanner_checkin_mode"), std::nullopt);
    }
};

// Of the four entries only those at index 0 and 3 can be chosen: the one at 1 has no value key and
// the one at 2 has a null value.
class TestCustomSelectState : public QObject {
    Q_OBJECT

    const QVariantList entries{QVariantMap{{"value", "a"}, {"text", "   Erstes"}},
                               QVariantMap{{"text", "   Ohne Wert"}},
                               QVariantMap{{"value", QVariant::fromValue(nullptr)}, {"text", "x"}},
                               QVariantMap{{"value", "b"}, {"text", "   Zweites"}}};

private slots:
    // The initial value counts only at the first start(). Setting another one and starting again
    // must not overwrite the current choice.
    void initialValueIsReadOnce() {
        CustomSelectState select;
        select.setEntries(entries);
        select.setInitialValue("b");
        select.start();
        QCOMPARE(select.currentValue(), QStringLiteral("b"));
        // The index counts entries without a value too, so "b" is at 3 and not at 1.
        QCOMPARE(select.currentIndex(), 3);

        select.setInitialValue("a");
        select.start();
        QCOMPARE(select.currentValue(), QStringLiteral("b"));
        // New entries are shown at once; the choice stays.
        select.setEntries({entries.at(3), entries.at(0)});
        // The choice is kept by value and its index is looked up anew: "b" moves from 3 to 0 in
        // the new list.
        QCOMPARE(select.currentIndex(), 0);
    }

    // The signal changed() reports each choice, even a repeated one, while currentValueChanged()
    // comes only when the value differs. Choosing 0, 3 and 3 from "a" gives three reports, a, b
    // and b, but a single value change.
    void everyChoiceIsReported() {
        CustomSelectState select;
        select.setEntries(entries);
        select.setInitialValue("a");
        select.start();
        QSignalSpy changed(&select, &CustomSelectState::changed);
        // Connected after start(), so setting the initial value is not counted.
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
        // One entry without a value, one with a null value, and the positions just before and just
        // after the four entries.
        for (int index : {1, 2, -1, 4})
            select.choose(index);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(select.currentValue(), QStringLiteral("b"));
        QCOMPARE(select.currentIndex(), 3);
    }

    // An initial value that is not in the list gives the index -1 and no error, and a choice still
    // works from there.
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

// QTEST_MAIN runs a single test class, so this function runs the two in turn. The application
// object comes first because the waiting in the tests needs an event loop.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Must come before the fixture is built: from here on QStandardPaths returns test locations,
    // which keeps the user's real settings out of the tests.
    QStandardPaths::setTestModeEnabled(true);
    int status = 0;
    {
        // The block destroys the fixture and its store before the second class starts.
        TestSettingsPageState settings;
        // qExec() returns 0 only if all tests passed. Joining the results with "or" keeps a
        // failure here visible when the second class passes: 2 and 0 give 2.
        status |= QTest::qExec(&settings, argc, argv);
    }
    {
        TestCustomSelectState select;
        status |= QTest::qExec(&select, argc, argv);
    }
    return status;
}

#include "tst_settings_page_state.moc"
