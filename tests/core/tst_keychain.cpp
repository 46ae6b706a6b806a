/*
 * Saves a token and a domain through the services, with an INI file for plain settings and a real
 * keychain for the credentials, then builds the store anew to see what was persisted. Each
 * makeStore call opens the same file and the same service name, so a new store stands for a
 * restarted program. After the token is cleared, the test reads the keychain and the raw file
 * directly, without the services.
 */
#include "await_task.h"
#include "platform/keychain_credential_store.h"
#include "services/app_config.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "services/local_store.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tallivo;

namespace {

const QString kService = QStringLiteral("Tallivo Scanner Test");

} // namespace

// Runs against a real Secret Service (tests/with-keyring.sh provides a private one).
class TestKeychain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void tokenRoundTripThroughTheKeychain() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        AppConfig config;
        config.testBaseUrl = QStringLiteral("https://test.tallivo.invalid/");
        config.prodBaseUrl = QStringLiteral("https://prod.tallivo.invalid/");
        auto makeStore = [&] {
            return std::make_unique<LocalStore>(
                std::make_unique<QSettings>(path, QSettings::IniFormat),
                std::make_shared<KeychainCredentialStore>(kService));
        };

        // The expiry ends in 456 ms, so a date cut to whole seconds would fail the comparison
        // after the reload; "ä€" does the same for text that loses its encoding.
        const AuthToken token{QStringLiteral("keychain-access-ä€"),
                              QStringLiteral("keychain-refresh"), 7200,
                              QDateTime::fromMSecsSinceEpoch(1'800'000'000'456)};
        auto store = makeStore();
        awaitTask(AuthTokenService({&config, store.get(), nullptr}).saveAuthToken(token));
        // Persistence keeps the order of the changes, so once this awaited write is stored, the
        // token is too.
        awaitTask(DomainService({&config, store.get(), nullptr}).setDomain(QStringLiteral("Test")));

        store = makeStore();
        QCOMPARE(awaitTask(AuthTokenService({&config, store.get(), nullptr}).getAuthToken()),
                 token);

        awaitTask(AuthTokenService({&config, store.get(), nullptr}).clearAuthToken());
        store = makeStore();
        const AuthToken cleared =
            awaitTask(AuthTokenService({&config, store.get(), nullptr}).getAuthToken());
        QCOMPARE(cleared.accessToken, QString());
        QCOMPARE(cleared.refreshToken, QString());
        QCOMPARE(cleared.expiresIn, -1);

        KeychainCredentialStore keychain(kService);
        QCOMPARE(awaitTask(keychain.read(QStringLiteral("access_token"))), std::nullopt);
        awaitTask(keychain.remove(QStringLiteral("access_token"))); // absent: still succeeds

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Shows that the file was really written: on an empty file the negative checks after it
        // would pass without proving anything.
        QVERIFY(bytes.contains("current_domain="));
        // Both token texts begin with "keychain-" and both keys end in "_token", so these two
        // searches cover values and keys alike.
        QVERIFY(!bytes.contains("keychain-") && !bytes.contains("_token"));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
