// The credential storage as the program uses it at start: held until the first frame, then every
// operation asked meanwhile goes through, in the order asked, with its result or its failure.

#include "await_task.h"
#include "deferred_credential_store.h"
#include "entities/failure.h"
#include "fake_credential_store.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace tallivo;

namespace {

// One record per running operation, held by shared_ptr so that both the test and the coroutine
// frame keep it alive. Both paths set done, so done with an empty failure means success, and done
// with neither text nor value is also what a plain write leaves behind.
struct Outcome {
    bool done = false;
    std::optional<QString> value;
    QString failure;
};

// The key and the record are taken by value because the coroutine can suspend for long after the
// caller's temporaries are gone; the parameters then live in its frame. The store is only a
// reference and has to outlive the task. A QCoro task starts running at once, so calling this
// already asks the store. Only StoreFailure is turned into text; another exception would leave
// done false and come out where the task is awaited.
QCoro::Task<void> readInto(CredentialStore &store, QString key, std::shared_ptr<Outcome> out) {
    try {
        out->value = co_await store.read(std::move(key));
    } catch (const StoreFailure &failure) {
        out->failure = failure.description();
    }
    out->done = true;
}

QCoro::Task<void> writeInto(CredentialStore &store, QString key, QString value,
                            std::shared_ptr<Outcome> out) {
    try {
        co_await store.write(std::move(key), std::move(value));
    } catch (const StoreFailure &failure) {
        out->failure = failure.description();
    }
    out->done = true;
}

} // namespace

class TestDeferredCredentialStore : public QObject {
    Q_OBJECT

private slots:
    void heldUntilReleased_data();
    void heldUntilReleased();
    void afterReleaseStraightThrough();
};

void TestDeferredCredentialStore::heldUntilReleased_data() {
    QTest::addColumn<int>("innerDelayMs");
    QTest::addColumn<bool>("failing");
    QTest::newRow("storage answers at once") << -1 << false;
    QTest::newRow("storage answers later") << 5 << false;
    QTest::newRow("storage fails") << -1 << true;
}

// A write and a read asked before the first frame: nothing reaches the storage while the event
// loop runs; after the release both arrive, the write first.
void TestDeferredCredentialStore::heldUntilReleased() {
    QFETCH(int, innerDelayMs);
    QFETCH(bool, failing);

    // Shared with the deferred store, so the test can go on reading the counters and the log of
    // the storage behind it.
    const auto inner = std::make_shared<FakeCredentialStore>();
    inner->entries.insert(QStringLiteral("refresh_token"), QStringLiteral("kept"));
    inner->readDelayMs = innerDelayMs;
    inner->writeDelayMs = innerDelayMs;
    inner->failReads = failing;
    inner->failWrites = failing;
    auto deferred = std::make_unique<DeferredCredentialStore>(inner);

    const auto written = std::make_shared<Outcome>();
    const auto read = std::make_shared<Outcome>();
    // The order of these two calls is the order of asking, because each coroutine runs up to its
    // first suspension before the next line. Both tasks are kept, to be awaited after the release.
    QCoro::Task<void> writing =
        writeInto(*deferred, QStringLiteral("access_token"), QStringLiteral("new"), written);
    QCoro::Task<void> reading = readInto(*deferred, QStringLiteral("access_token"), read);
    // Runs the event loop for 30 ms, well beyond the 5 ms delay of the slow row, so an operation
    // that was not held back would have time to finish and show up below.
    QTest::qWait(30);
    QVERIFY(!written->done);
    QVERIFY(!read->done);
    QCOMPARE(inner->reads + inner->writes, 0);

    deferred->release();
    awaitTask(std::move(writing));
    awaitTask(std::move(reading));
    QCOMPARE(inner->writes, 1);
    QCOMPARE(inner->reads, 1);
    // Both counters are 1 in this row too: a failed write does not keep the queued read from
    // reaching the storage, and each caller gets its own failure.
    if (failing) {
        QVERIFY(written->failure.contains(QLatin1String("refused to write")));
        QVERIFY(read->failure.contains(QLatin1String("refused to read")));
        QVERIFY(!read->value);
    } else {
        QVERIFY(written->failure.isEmpty() && read->failure.isEmpty());
        QCOMPARE(inner->log, QStringList({QStringLiteral("write access_token"),
                                          QStringLiteral("read access_token")}));
        // The storage began with refresh_token alone, so this value can only come from the queued
        // write; a read that overtook it would not find "new".
        QCOMPARE(read->value, std::optional<QString>(QStringLiteral("new")));
    }
}

void TestDeferredCredentialStore::afterReleaseStraightThrough() {
    const auto inner = std::make_shared<FakeCredentialStore>();
    inner->entries.insert(QStringLiteral("refresh_token"), QStringLiteral("kept"));
    DeferredCredentialStore deferred(inner);
    deferred.release();
    // A second release must change nothing: the operations below still work and are counted once
    // each.
    deferred.release();
    QCOMPARE(awaitTask(deferred.read(QStringLiteral("refresh_token"))),
             std::optional<QString>(QStringLiteral("kept")));
    awaitTask(deferred.remove(QStringLiteral("refresh_token")));
    QCOMPARE(awaitTask(deferred.read(QStringLiteral("refresh_token"))), std::nullopt);
    QCOMPARE(inner->reads, 2);
    QCOMPARE(inner->removes, 1);
}

QTEST_GUILESS_MAIN(TestDeferredCredentialStore)
#include "tst_deferred_credential_store.moc"
