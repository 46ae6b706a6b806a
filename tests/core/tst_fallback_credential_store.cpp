#include "await_task.h"
#include "fake_credential_store.h"
#include "platform/fallback_credential_store.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tallivo;

class TestFallbackCredentialStore : public QObject {
    Q_OBJECT

private slots:
    // A keychain that works: everything goes to it, nothing stays in memory, no notice.
    void keychainThatWorks() {
        auto keychain = std::make_shared<FakeCredentialStore>();
        FallbackCredentialStore store(keychain);
        awaitTask(store.write(QStringLiteral("access_token"), QStringLiteral("a1")));
        QCOMPARE(keychain->entries.value(QStringLiteral("access_token")), QStringLiteral("a1"));
        QVERIFY(!store.keychainUnavailable());
        keychain->entries.insert(QStringLiteral("access_token"), QStringLiteral("changed there"));
        QCOMPARE(awaitTask(store.read(QStringLiteral("access_token"))),
                 std::optional<QString>(QStringLiteral("changed there")));
    }

    // No keychain: the sign-in works for this run from memory and says so; a log-out forgets it;
    // nothing fails up to the session.
    void noKeychain() {
        auto keychain = std::make_shared<FakeCredentialStore>();
        keychain->failReads = keychain->failWrites = keychain->failRemoves = true;
        FallbackCredentialStore store(keychain);
        QSignalSpy notice(&store, &FallbackCredentialStore::keychainUnavailableChanged);
        QCOMPARE(awaitTask(store.read(QStringLiteral("access_token"))), std::nullopt);
        QVERIFY(store.keychainUnavailable());
        QCOMPARE(notice.size(), 1);

        awaitTask(store.write(QStringLiteral("access_token"), QStringLiteral("a1")));
        QCOMPARE(awaitTask(store.read(QStringLiteral("access_token"))),
                 std::optional<QString>(QStringLiteral("a1")));
        QVERIFY(keychain->entries.isEmpty());

        awaitTask(store.remove(QStringLiteral("access_token")));
        QCOMPARE(awaitTask(store.read(QStringLiteral("access_token"))), std::nullopt);
        QVERIFY(store.keychainUnavailable());
    }

    // A keychain that comes later is used from then on; the notice goes once it holds the sign-in.
    void keychainThatComesLater() {
        auto keychain = std::make_shared<FakeCredentialStore>();
        keychain->failReads = keychain->failWrites = true;
        FallbackCredentialStore store(keychain);
        awaitTask(store.write(QStringLiteral("access_token"), QStringLiteral("a1")));
        awaitTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("r1")));
        QVERIFY(store.keychainUnavailable());

        keychain->failReads = keychain->failWrites = false;
        // Its reads answer, but the sign-in of this run is still only in memory.
        QCOMPARE(awaitTask(store.read(QStringLiteral("refresh_token"))),
                 std::optional<QString>(QStringLiteral("r1")));
        QVERIFY(store.keychainUnavailable());

        // A renewal writes both anew: now the keychain holds them.
        awaitTask(store.write(QStringLiteral("access_token"), QStringLiteral("a2")));
        QVERIFY(store.keychainUnavailable());
        awaitTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("r2")));
        QVERIFY(!store.keychainUnavailable());
        QCOMPARE(keychain->entries.value(QStringLiteral("refresh_token")), QStringLiteral("r2"));
        QCOMPARE(awaitTask(store.read(QStringLiteral("access_token"))),
                 std::optional<QString>(QStringLiteral("a2")));
    }
};

QTEST_GUILESS_MAIN(TestFallbackCredentialStore)
#include "tst_fallback_credential_store.moc"
