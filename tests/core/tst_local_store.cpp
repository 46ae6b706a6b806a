/*
 * Tests how the token, domain and scanner-settings services work through one shared LocalStore,
 * with a fake credential store whose delays and failures each test sets. A change is visible to
 * reads at once and reaches the settings file or the credential store later, in the order in which
 * the changes were made. The tests therefore check three views: what a service returns, what the
 * fake and the raw file hold, and what a service returns after restart(). Saving a token does not
 * wait for its persistence, while setting a domain or the scanner settings does.
 */
#include "await_task.h"
#include "entities/failure.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "services/scanner_settings_service.h"
#include "test_store.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <limits>
#include <memory>

namespace tallivo {

// QCOMPARE finds this overload through the argument's namespace, so it must stay in tallivo; Qt
// Test frees the returned text. Both token texts go in with one arg call, so that a "%2" inside
// the first is not taken for a place to fill. The date is printed in milliseconds to make
// differences below a second visible.
char *toString(const AuthToken &token) {
    return QTest::toString(QStringLiteral("AuthToken(%1, %2, %3, %4)")
                               .arg(token.accessToken, token.refreshToken)
                               .arg(token.expiresIn)
                               .arg(token.expirationDate.toMSecsSinceEpoch()));
}

char *toString(const ScannerSettings &settings) {
    return QTest::toString(toStoredText(settings.checkinMode) + QLatin1Char('/') +
                           toStoredText(settings.escortCheckinMode));
}

} // namespace tallivo

using namespace tallivo;

namespace {

// Both addresses come from the default configuration, so the expectations follow when it changes.
const QString kTestUrl = TestStore::defaultConfig().testBaseUrl;
const QString kProdUrl = TestStore::defaultConfig().prodBaseUrl;

// The date is made in local time, which is also the time specification that the tests demand of a
// loaded token.
AuthToken makeToken(const QString &access, const QString &refresh, qint64 expiresIn,
                    qint64 expirationMs) {
    return {access, refresh, expiresIn, QDateTime::fromMSecsSinceEpoch(expirationMs)};
}

// Other tests search the settings file for this token's numbers as literals, "expires_in=3600" and
// "expiration_date=1700000000123", and the fake's entries for "refresh-r1". A change here needs
// the same change there. The 123 ms show whether parts of a second are kept.
const AuthToken kSampleToken =
    makeToken(QStringLiteral("access-a1"), QStringLiteral("refresh-r1"), 3600, 1'700'000'000'123);

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot with a matching _data
// slot once per row. Each test and each row builds its own store, so nothing carries over from one
// to the next.
class TestLocalStore : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test and moves the standard paths to test locations, so code that
    // asks for one cannot touch the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emptyStoreGivesDefaults() {
        TestStore ts;
        const AuthToken token = awaitTask(AuthTokenService(ts.context()).getAuthToken());
        QCOMPARE(token.accessToken, QString());
        QCOMPARE(token.refreshToken, QString());
        // The number -1 stands for a missing lifetime as well as a missing expiry. Read as a date
        // it is one millisecond before the epoch, so a token that was never stored counts as long
        // expired.
        QCOMPARE(token.expiresIn, -1);
        QCOMPARE(token.expirationDate.toMSecsSinceEpoch(), -1);
        QCOMPARE(token.expirationDate.timeSpec(), Qt::LocalTime);
        QCOMPARE(awaitTask(ScannerSettingsService(ts.context()).getScannerSettings()),
                 ScannerSettings(CheckinMode::checkInAndOut, EscortCheckinMode::manualSelection));
        QCOMPARE(awaitTask(DomainService(ts.context()).getDomain()), kProdUrl);
    }

    // The rows aim at what a text file or a number conversion could spoil: characters with a
    // meaning in INI files (quotes, semicolon, #, =), a negative time that is no whole second
    // (-1500 ms), empty texts, and the largest lifetime with the latest date.
    void tokenRoundTrip_data() {
        QTest::addColumn<AuthToken>("token");
        QTest::newRow("typical") << kSampleToken;
        QTest::newRow("symbols and umlauts")
            << makeToken(QStringLiteral("a b&c=d+é€\"'[x]"), QStringLiteral("r/ü;#=1"), 0, 0);
        QTest::newRow("before the epoch")
            << makeToken(QStringLiteral("access-old"), QStringLiteral("refresh-old"), 60, -1'500);
        QTest::newRow("empty") << makeToken(QString(), QString(), -1, -1);
        QTest::newRow("latest expiry a token holds")
            << AuthToken{QStringLiteral("access-l"), QStringLiteral("refresh-l"),
                         std::numeric_limits<qint64>::max(), AuthToken::latestExpirationDate()};
    }

    // Read back at once (the credential writes still pending), then after a restart.
    void tokenRoundTrip() {
        QFETCH(AuthToken, token);
        TestStore ts;
        // Even a delay of 0 puts each write off, so the save returns while the credentials are
        // still unwritten. The check on the empty entries depends on that.
        ts.credentials->writeDelayMs = 0;
        awaitTask(AuthTokenService(ts.context()).saveAuthToken(token));
        QVERIFY2(ts.credentials->entries.isEmpty(),
                 "the reads below must not depend on persistence");
        QCOMPARE(awaitTask(AuthTokenService(ts.context()).getAuthToken()), token);
        QCOMPARE(awaitTask(AuthTokenService(ts.context()).getAccessToken()), token.accessToken);

        const QByteArray expirationLine =
            "expiration_date=" + QByteArray::number(token.expirationDate.toMSecsSinceEpoch());
        // QTRY_VERIFY keeps the event loop running while it polls, which the delayed writes need.
        // The date is the value to wait for because the credentials are persisted before it: once
        // it is in the file, the two comparisons that follow need no wait of their own.
        QTRY_VERIFY(ts.settingsFileBytes().contains(expirationLine));
        QCOMPARE(ts.credentials->entries.value(QStringLiteral("access_token")), token.accessToken);
        QCOMPARE(ts.credentials->entries.value(QStringLiteral("refresh_token")),
                 token.refreshToken);

        ts.restart();
        const AuthToken loaded = awaitTask(AuthTokenService(ts.context()).getAuthToken());
        QCOMPARE(loaded, token);
        QCOMPARE(loaded.expirationDate.timeSpec(), Qt::LocalTime);
        QCOMPARE(awaitTask(AuthTokenService(ts.context()).getAccessToken()), token.accessToken);

        const QByteArray file = ts.settingsFileBytes();
        QVERIFY(!file.contains("access_token") && !file.contains("refresh_token"));
        // Any file contains the empty text, so for the row with empty tokens this search would
        // always fail.
        if (!token.accessToken.isEmpty()) {
            QVERIFY(!file.contains(token.accessToken.toUtf8()));
            QVERIFY(!file.contains(token.refreshToken.toUtf8()));
        }
    }

    void everythingSurvivesRestart() {
        TestStore ts;
        const ScannerSettings settings{CheckinMode::checkOut, EscortCheckinMode::all};
        // The save returns before its changes are stored, but the two awaited setters after it are
        // persisted later in the same order. When the last one is done the file is complete and
        // can be read without polling.
        awaitTask(AuthTokenService(ts.context()).saveAuthToken(kSampleToken));
        awaitTask(DomainService(ts.context()).setDomain(QStringLiteral("Test")));
        awaitTask(ScannerSettingsService(ts.context()).setScannerSettings(settings));

        // The stored forms: the base URL, not the environment's name; modes as type.value.
        const QByteArray file = ts.settingsFileBytes();
        QVERIFY(file.contains("current_domain=" + kTestUrl.toUtf8()));
        QVERIFY(file.contains("scanner_checkin_mode=CheckinMode.checkOut"));
        QVERIFY(file.contains("scanner_escort_checkin_mode=EscortCheckinMode.all"));

        ts.restart();
        QCOMPARE(awaitTask(AuthTokenService(ts.context()).getAuthToken()), kSampleToken);
        QCOMPARE(awaitTask(DomainService(ts.context()).getDomain()), kTestUrl);
        QCOMPARE(awaitTask(ScannerSettingsService(ts.context()).getScannerSettings()), settings);
    }

    // Sets all three kinds of data, clears only the token and then looks for damage to the other
    // two. The domain is set to Test and the modes to values other than the defaults, because a
    // lost key would otherwise be read as its default and go unnoticed.
    void clearAuthTokenKeepsOtherKeys() {
        TestStore ts;
        const ScannerSettings settings{CheckinMode::checkIn, EscortCheckinMode::mainGuestOnly};
        awaitTask(DomainService(ts.context()).setDomain(QStringLiteral("Test")));
        awaitTask(ScannerSettingsService(ts.context()).setScannerSettings(settings));
        awaitTask(AuthTokenService(ts.context()).saveAuthToken(kSampleToken));

        awaitTask(AuthTokenService(ts.context()).clearAuthToken());
        // Clearing waits for its removals, so the log is complete here. The access token goes
        // first; the test of failing removals builds on this order.
        QCOMPARE(ts.credentials->log.filter(QStringLiteral("remove")),
                 QStringList({QStringLiteral("remove access_token"),
                              QStringLiteral("remove refresh_token")}));
        QVERIFY(ts.credentials->entries.isEmpty());
        const QByteArray file = ts.settingsFileBytes();
        QVERIFY(!file.contains("expires_in") && !file.contains("expiration_date"));

        // The first pass reads the store that did the clearing, the second one a restarted store,
        // so a value left behind in the storage would show up in the second.
        for (int run = 0; run < 2; ++run) {
            const AuthToken token = awaitTask(AuthTokenService(ts.context()).getAuthToken());
            QCOMPARE(token, makeToken(QString(), QString(), -1, -1));
            QCOMPARE(awaitTask(DomainService(ts.context()).getDomain()), kTestUrl);
            QCOMPARE(awaitTask(ScannerSettingsService(ts.context()).getScannerSettings()),
                     settings);
            ts.restart();
        }
    }

    // Both modes count only together: if either text is absent or empty, the defaults apply to
    // both, without an error. If both are there but one has an unknown name, reading fails. The
    // rows that name a failure also carry defaults as their expected value, but it is not looked
    // at.
    void scannerSettingsDecoding_data() {
        // An invalid QVariant stands for an absent key.
        QTest::addColumn<QVariant>("checkinText");
        QTest::addColumn<QVariant>("escortText");
        QTest::addColumn<ScannerSettings>("expected");
        QTest::addColumn<QString>("failureNames"); // empty: no failure expected

        const QVariant absent;
        const ScannerSettings defaults;
        QTest::newRow("check-in mode alone")
            << QVariant("CheckinMode.checkOut") << absent << defaults << QString();
        QTest::newRow("escort mode alone")
            << absent << QVariant("EscortCheckinMode.all") << defaults << QString();
        QTest::newRow("one empty")
            << QVariant("CheckinMode.checkOut") << QVariant("") << defaults << QString();
        QTest::newRow("both set") << QVariant("CheckinMode.checkOut")
                                  << QVariant("EscortCheckinMode.mainGuestOnly")
                                  << ScannerSettings{CheckinMode::checkOut,
                                                     EscortCheckinMode::mainGuestOnly}
                                  << QString();
        // Without a full stop the whole text is the name, so "checkIn" reads like
        // "CheckinMode.checkIn".
        QTest::newRow("no full stop")
            << QVariant("checkIn") << QVariant("all")
            << ScannerSettings{CheckinMode::checkIn, EscortCheckinMode::all} << QString();
        // What stands before the full stop is not checked: "Mode" passes for a type name, and so
        // does nothing at all in ".all".
        QTest::newRow("any type name")
            << QVariant("Mode.checkInAndOut") << QVariant(".all")
            << ScannerSettings{CheckinMode::checkInAndOut, EscortCheckinMode::all} << QString();
        QTest::newRow("wrong case")
            << QVariant("CheckinMode.checkout") << QVariant("EscortCheckinMode.all") << defaults
            << QStringLiteral("checkout");
        QTest::newRow("unknown name")
            << QVariant("CheckinMode.checkIn") << QVariant("EscortCheckinMode.everyone") << defaults
            << QStringLiteral("everyone");
        // The name is everything after the first full stop, here "checkIn.x", which no mode has.
        // Cutting at the last one would give "x" and a different message.
        QTest::newRow("second full stop")
            << QVariant("CheckinMode.checkIn.x") << QVariant("EscortCheckinMode.all") << defaults
            << QStringLiteral("checkIn.x");
    }

    void scannerSettingsDecoding() {
        QFETCH(QVariant, checkinText);
        QFETCH(QVariant, escortText);
        QFETCH(ScannerSettings, expected);
        QFETCH(QString, failureNames);

        TestStore ts;
        QList<std::pair<QString, QVariant>> values;
        if (checkinText.isValid())
            values.append({QStringLiteral("scanner_checkin_mode"), checkinText});
        if (escortText.isValid())
            values.append({QStringLiteral("scanner_escort_checkin_mode"), escortText});
        // The file is written behind the store's back, so the restart must follow: only a new
        // store loads these values.
        ts.writeSettingsFile(values);
        ts.restart();
        const QByteArray fileBefore = ts.settingsFileBytes();

        ScannerSettingsService service(ts.context());
        if (failureNames.isEmpty()) {
            QCOMPARE(awaitTask(service.getScannerSettings()), expected);
        } else {
            try {
                awaitTask(service.getScannerSettings());
                QFAIL("decoding should have failed");
            } catch (const Failure &failure) {
                // The quotes are part of the search, so the message must give the bare name. A
                // message with "CheckinMode.checkout" in quotes would not match "checkout" in
                // quotes.
                QVERIFY2(failure.description().contains(u'"' + failureNames + u'"'),
                         qPrintable(failure.description()));
            }
        }
        // Reading never repairs or rewrites what is stored.
        QCOMPARE(ts.settingsFileBytes(), fileBefore);
        // Defaults that were returned are not put into the store either: a key that was absent
        // stays absent.
        QCOMPARE(ts.store->getString(QStringLiteral("scanner_checkin_mode")),
                 checkinText.isValid() ? std::optional(checkinText.toString()) : std::nullopt);
    }

    // A domain is chosen by name but stored and returned as a base URL. An empty stored text
    // counts like an absent one and gives the production URL, while a URL that is in no table is
    // returned as it stands.
    void domainSelection_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: absent
        QTest::addColumn<QString>("chosen");  // empty: nothing chosen
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing chosen") << QVariant() << QString() << kProdUrl;
        QTest::newRow("empty stored") << QVariant("") << QString() << kProdUrl;
        QTest::newRow("foreign URL kept") << QVariant("https://elsewhere.invalid/x/") << QString()
                                          << QStringLiteral("https://elsewhere.invalid/x/");
        QTest::newRow("Test") << QVariant() << QStringLiteral("Test") << kTestUrl;
        QTest::newRow("back to Produktiv")
            << QVariant(kTestUrl) << QStringLiteral("Produktiv") << kProdUrl;
    }

    // The choice holds across a log-out and a restart.
    void domainSelection() {
        QFETCH(QVariant, stored);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);

        TestStore ts;
        if (stored.isValid()) {
            ts.writeSettingsFile({{QStringLiteral("current_domain"), stored}});
            ts.restart();
        }
        if (!chosen.isEmpty())
            awaitTask(DomainService(ts.context()).setDomain(chosen));
        QCOMPARE(awaitTask(DomainService(ts.context()).getDomain()), expected);

        // Clearing removes several keys from the same store, so this pair shows that the domain is
        // not among them.
        awaitTask(AuthTokenService(ts.context()).saveAuthToken(kSampleToken));
        awaitTask(AuthTokenService(ts.context()).clearAuthToken());
        QCOMPARE(awaitTask(DomainService(ts.context()).getDomain()), expected);
        ts.restart();
        QCOMPARE(awaitTask(DomainService(ts.context()).getDomain()), expected);
    }

    void domainTable() {
        TestStore ts;
        const QList<DomainEntry> domains = DomainService(ts.context()).domains();
        // The size is compared first because a failed QCOMPARE leaves the function, so the list is
        // not indexed beyond its end.
        QCOMPARE(domains.size(), 2);
        QCOMPARE(domains[0].name, QStringLiteral("Test"));
        QCOMPARE(domains[0].baseUrl, kTestUrl);
        QCOMPARE(domains[1].name, QStringLiteral("Produktiv"));
        QCOMPARE(domains[1].baseUrl, kProdUrl);
    }

    // Names must match exactly: case and trailing blanks count, and the URL is refused although it
    // is the form that is stored.
    void unknownDomainStoresNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("other name") << QStringLiteral("Staging");
        QTest::newRow("wrong case") << QStringLiteral("test");
        QTest::newRow("trailing blank") << QStringLiteral("Produktiv ");
        QTest::newRow("empty") << QString();
        QTest::newRow("a base URL") << kProdUrl;
    }

    void unknownDomainStoresNothing() {
        QFETCH(QString, name);
        TestStore ts;
        DomainService service(ts.context());
        // Test is chosen first because production is what an absent domain gives: had a refused
        // name wiped the key, getDomain would return kProdUrl and the comparison would fail.
        awaitTask(service.setDomain(QStringLiteral("Test")));
        const QByteArray fileBefore = ts.settingsFileBytes();

        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(service.setDomain(name)));
        QCOMPARE(awaitTask(service.getDomain()), kTestUrl);
        QCOMPARE(ts.settingsFileBytes(), fileBefore);
    }

    void failingCredentialReads() {
        TestStore ts;
        ts.credentials->entries = {{QStringLiteral("access_token"), QStringLiteral("access-a1")},
                                   {QStringLiteral("refresh_token"), QStringLiteral("refresh-r1")}};
        // The entries are put straight into the fake, and the store loads them only when the first
        // service call opens it, so setting the failure here is early enough.
        ts.credentials->failReads = true;

        QVERIFY_THROWS_EXCEPTION(StoreFailure,
                                 awaitTask(AuthTokenService(ts.context()).getAuthToken()));
        QVERIFY_THROWS_EXCEPTION(StoreFailure,
                                 awaitTask(AuthTokenService(ts.context()).getAccessToken()));
        // The domain lies in the settings file, not among the credentials, yet reading it fails
        // too: opening loads everything, and one failed credential read fails the whole opening.
        QVERIFY_THROWS_EXCEPTION(StoreFailure, awaitTask(DomainService(ts.context()).getDomain()));

        // Nothing is retried by itself, but the next operation opens the store afresh.
        ts.credentials->failReads = false;
        const AuthToken token = awaitTask(AuthTokenService(ts.context()).getAuthToken());
        QCOMPARE(token.accessToken, QStringLiteral("access-a1"));
        QCOMPARE(token.refreshToken, QStringLiteral("refresh-r1"));
    }

    // The removals stop at the first failure: the later keys are still stored.
    void failingCredentialRemoval() {
        TestStore ts;
        awaitTask(AuthTokenService(ts.context()).saveAuthToken(kSampleToken));
        ts.credentials->failRemoves = true;

        QVERIFY_THROWS_EXCEPTION(StoreFailure,
                                 awaitTask(AuthTokenService(ts.context()).clearAuthToken()));
        // The one removal counted is the failed attempt for access_token. It ended the clearing,
        // so refresh_token and the lifetime were not touched.
        QCOMPARE(ts.credentials->removes, 1);
        QVERIFY(ts.credentials->entries.contains(QStringLiteral("refresh_token")));
        QVERIFY(ts.settingsFileBytes().contains("expires_in=3600"));
    }

    // saveAuthToken does not wait, so a failed write must reach the log; the texts never fall
    // back to the settings file, and the later writes still happen.
    void failingCredentialWrites() {
        TestStore ts;
        ts.credentials->failWrites = true;
        // ignoreMessage does more than keep the log quiet: the test fails if an announced warning
        // does not come. Each credential must therefore report its own failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Saving access_token failed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Saving refresh_token failed"));
        awaitTask(AuthTokenService(ts.context()).saveAuthToken(kSampleToken));

        QVERIFY(ts.credentials->entries.isEmpty());
        const QByteArray file = ts.settingsFileBytes();
        // The short words match the keys as well as the values "access-a1" and "refresh-r1", so
        // one search each is enough.
        QVERIFY(!file.contains("access") && !file.contains("refresh"));
        QVERIFY(file.contains("expiration_date=1700000000123"));
    }

    // QSettings keeps an error status once it had one; the store must recover when the file can
    // be written again.
    void settingsWriteFailure() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        // Leaves an empty file where the path to the settings needs a directory, so settings.ini
        // cannot be created and the first write fails.
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        const QString path = blocker + QStringLiteral("/settings.ini");
        auto open = [&] {
            return std::make_unique<LocalStore>(
                std::make_unique<QSettings>(path, QSettings::IniFormat),
                std::make_shared<FakeCredentialStore>());
        };
        AppConfig config = TestStore::defaultConfig();
        auto store = open();
        DomainService service({&config, store.get(), nullptr});

        QVERIFY_THROWS_EXCEPTION(StoreFailure,
                                 awaitTask(service.setDomain(QStringLiteral("Test"))));

        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("blocker")));
        // The same service and store that just failed are used again on purpose: a new store would
        // start with a fresh QSettings and prove nothing about recovery.
        awaitTask(service.setDomain(QStringLiteral("Produktiv")));
        // The service made above holds a pointer to the store that is destroyed here, so it must
        // not be used any more; a new one does the reading.
        store = open();
        QCOMPARE(awaitTask(DomainService({&config, store.get(), nullptr}).getDomain()), kProdUrl);
        // An absent domain is read as kProdUrl too, so the comparison alone could pass with
        // nothing stored. The key itself must be in the file.
        QVERIFY(QSettings(path, QSettings::IniFormat).contains(QStringLiteral("current_domain")));
    }

    // The credential writes complete later than the removals would; persistence must still keep
    // the order in which the changes were made, and reads must see every change at once.
    void writesPersistInOrder() {
        TestStore ts;
        ts.credentials->writeDelayMs = 20;
        ts.credentials->removeDelayMs = 0;

        awaitTask(AuthTokenService(ts.context()).saveAuthToken(kSampleToken));
        // The task is kept and not awaited, so the next read runs while the domain's write still
        // waits behind the slow credential writes. It must give the new URL all the same.
        auto domainWrite = DomainService(ts.context()).setDomain(QStringLiteral("Test"));
        QCOMPARE(awaitTask(DomainService(ts.context()).getDomain()), kTestUrl);
        awaitTask(AuthTokenService(ts.context()).clearAuthToken());

        QCOMPARE(ts.credentials->log.filter(QRegularExpression(QStringLiteral("^(write|remove) "))),
                 QStringList({QStringLiteral("write access_token"),
                              QStringLiteral("write refresh_token"),
                              QStringLiteral("remove access_token"),
                              QStringLiteral("remove refresh_token")}));
        QVERIFY(ts.credentials->entries.isEmpty());
        awaitTask(std::move(domainWrite));
        const QByteArray file = ts.settingsFileBytes();
        // The token's lifetime and date were queued before the clearing. Had they been written
        // after it, they would have come back into the file.
        QVERIFY(!file.contains("expires_in") && !file.contains("expiration_date"));
        QVERIFY(file.contains("current_domain=" + kTestUrl.toUtf8()));
    }

    // Concurrent opens share one load, and a change made while it runs is not overwritten by
    // what the load brings back.
    void changesDuringLoadWin() {
        TestStore ts;
        ts.credentials->entries = {{QStringLiteral("access_token"), QStringLiteral("old-a")},
                                   {QStringLiteral("refresh_token"), QStringLiteral("old-r")}};
        // With a delay of 0 the load is put off instead of finishing inside open(), so the second
        // open and both changes arrive while it is still running.
        ts.credentials->readDelayMs = 0;
        // The load reads the old values before the changes reach the storage.
        ts.credentials->writeDelayMs = 30;
        ts.credentials->removeDelayMs = 30;

        auto first = ts.store->open();
        auto second = ts.store->open();
        auto write = ts.store->setString(QStringLiteral("access_token"), QStringLiteral("new-a"));
        auto removal = ts.store->remove(QStringLiteral("refresh_token"));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // One load reads two credentials, access_token and refresh_token. If the second open had
        // started its own load, four reads would be counted.
        QCOMPARE(ts.credentials->reads, 2);

        QCOMPARE(ts.store->getString(QStringLiteral("access_token")), QStringLiteral("new-a"));
        QCOMPARE(ts.store->getString(QStringLiteral("refresh_token")), std::nullopt);
        awaitTask(std::move(write));
        awaitTask(std::move(removal));
        QCOMPARE(ts.credentials->entries, (QHash<QString, QString>{{QStringLiteral("access_token"),
                                                                    QStringLiteral("new-a")}}));
    }

    // The store's pending persistence runs to its end; a pending service call fails instead of
    // touching the destroyed store.
    void storeDestroyedWhileWorkIsPending() {
        TestStore ts;
        ts.credentials->writeDelayMs = 0;
        ts.credentials->removeDelayMs = 0;
        awaitTask(AuthTokenService(ts.context()).saveAuthToken(kSampleToken));
        // The save has returned but its writes are still pending. They must not need the store
        // object any longer, since the date still has to reach the file after this.
        ts.store.reset();
        QTRY_VERIFY(ts.settingsFileBytes().contains("expiration_date=1700000000123"));
        QCOMPARE(ts.credentials->entries.value(QStringLiteral("refresh_token")),
                 QStringLiteral("refresh-r1"));

        ts.restart();
        auto service = std::make_unique<AuthTokenService>(ts.context());
        auto clearing = service->clearAuthToken();
        // The service goes first and then the store, both before the task is awaited, so the
        // pending clearing may rely on neither of them.
        service.reset();
        ts.store.reset();
        QVERIFY_THROWS_EXCEPTION(StoreFailure, awaitTask(std::move(clearing)));
        // The removal of access_token was already under way when the store went. The clearing
        // fails after it, so the removal of refresh_token is never begun.
        QCOMPARE(ts.credentials->log.last(), QStringLiteral("remove access_token"));
    }
};

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_local_store.moc"
