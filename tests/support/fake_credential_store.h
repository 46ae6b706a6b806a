#pragma once

#include "entities/failure.h"
#include "platform/credential_store.h"

#include <QCoroTimer>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <memory>

namespace tallivo {

// The credential storage in memory, for tests. It can be told to fail, and to complete later (on
// a timer) so that a caller which does not keep the order of its operations shows it. Make it
// with std::make_shared: a pending operation keeps it alive.
class FakeCredentialStore : public CredentialStore,
                            public std::enable_shared_from_this<FakeCredentialStore> {
public:
    // What the storage holds; a test may look at it and change it directly.
    QHash<QString, QString> entries;

    // A failing operation throws StoreFailure (decided when it is called) and changes nothing.
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;

    // -1: complete within the call; 0 or more: complete on a timer of that many milliseconds.
    int readDelayMs = -1;
    int writeDelayMs = -1;
    int removeDelayMs = -1;

    // Calls so far.
    int reads = 0;
    int writes = 0;
    int removes = 0;
    // Operations in the order they took effect, e.g. "write access_token", "remove refresh_token".
    QStringList log;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        const bool fail = failReads;
        const auto self = weak_from_this().lock();
        co_await delay(readDelayMs);
        if (fail)
            throw StoreFailure(QStringLiteral("The fake credential storage refused to read ") +
                               key);
        log.append(QStringLiteral("read ") + key);
        const auto it = entries.constFind(key);
        co_return it == entries.cend() ? std::nullopt : std::optional<QString>(*it);
    }

    QCoro::Task<void> write(QString key, QString value) override {
        ++writes;
        const bool fail = failWrites;
        const auto self = weak_from_this().lock();
        co_await delay(writeDelayMs);
        if (fail)
            throw StoreFailure(QStringLiteral("The fake credential storage refused to write ") +
                               key);
        log.append(QStringLiteral("write ") + key);
        entries.insert(key, value);
    }

    QCoro::Task<void> remove(QString key) override {
        ++removes;
        const bool fail = failRemoves;
        const auto self = weak_from_this().lock();
        co_await delay(removeDelayMs);
        if (fail)
            throw StoreFailure(QStringLiteral("The fake credential storage refused to remove ") +
                               key);
        log.append(QStringLiteral("remove ") + key);
        entries.remove(key);
    }

private:
    static QCoro::Task<void> delay(int ms) {
        if (ms >= 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    }
};

} // namespace tallivo
