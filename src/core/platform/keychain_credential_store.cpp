#include "keychain_credential_store.h"

#include "../entities/failure.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace tallivo {

namespace {

// Starts the job and waits for its end. The job deletes itself later (autoDelete), after the
// resumed caller has read its result.
template <typename JobType> QCoro::Task<void> run(JobType *job) {
    job->setAutoDelete(true);
    job->start(); // queued: the job cannot finish before the wait below is set up
    co_await qCoro(static_cast<QKeychain::Job *>(job), &QKeychain::Job::finished);
}

[[noreturn]] void fail(const char *action, const QString &key, const QKeychain::Job &job) {
    // errorString describes the backend's problem; it never holds the secret.
    throw StoreFailure(QStringLiteral("Cannot %1 %2 in the credential storage: %3")
                           .arg(QLatin1String(action), key, job.errorString()));
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    co_await run(job);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        fail("read", key, *job);
    }
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString value) {
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_await run(job);
    if (job->error() != QKeychain::NoError)
        fail("write", key, *job);
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key) {
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_await run(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("remove", key, *job);
}

} // namespace tallivo
