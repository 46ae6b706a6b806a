#include "local_store.h"

#include "../entities/failure.h"
#include "logging.h"

#include <QSet>
#include <QSettings>

#include <coroutine>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

namespace tallivo {

namespace {

const QString kAccessToken = QStringLiteral("access_token");
const QString kRefreshToken = QStringLiteral("refresh_token");

// A one-shot event that any number of coroutines can wait for. Waiters are resumed directly when
// it is set; the event itself is shared, so it outlives whichever side goes away first.
class Completion {
public:
    void finish(std::exception_ptr error) {
        m_done = true;
        m_error = std::move(error);
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (auto waiter : waiters)
            waiter.resume();
    }

    void rethrowIfFailed() const {
        if (m_error)
            std::rethrow_exception(m_error);
    }

    struct Awaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) {
            completion->m_waiters.push_back(waiter);
        }
        void await_resume() const noexcept {}
    };

private:
    bool m_done = false;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

Completion::Awaiter waitFor(std::shared_ptr<Completion> completion) {
    return Completion::Awaiter{std::move(completion)};
}

QCoro::Task<void> waitAndRethrow(std::shared_ptr<Completion> completion) {
    co_await waitFor(completion);
    completion->rethrowIfFailed();
}

QString describe(QSettings::Status status) {
    return status == QSettings::AccessError ? QStringLiteral("access denied")
                                            : QStringLiteral("invalid file format");
}

struct Job {
    enum class Kind { Write, Remove };
    Kind kind;
    QString key;
    QVariant value;
    std::shared_ptr<Completion> done;
};

// Everything the store's pending work needs. Shared between the LocalStore object and every
// persistence or load coroutine still running, so the object may be destroyed while a keychain
// job is pending.
struct StoreState {
    std::unique_ptr<QSettings> settings;
    std::shared_ptr<CredentialStore> credentials;
    QHash<QString, QVariant> view;
    // Keys changed before the first complete load; the load must not overwrite them.
    QSet<QString> changedBeforeLoad;
    bool plainLoaded = false;
    bool loaded = false;
    std::shared_ptr<Completion> loading;
    std::deque<Job> queue;
    bool persisting = false;
};

// QSettings keeps an error status once it has one; a fresh object over the same file lets later
// writes succeed again, and rereads what actually reached the file.
void reopenSettings(StoreState &s) {
    const QString fileName = s.settings->fileName();
    const QSettings::Format format = s.settings->format();
    // Gone first: a live object would hand its unwritten changes on to the new one.
    s.settings.reset();
    s.settings = std::make_unique<QSettings>(fileName, format);
}

void loadPlainKeys(StoreState &s) {
    if (s.settings->status() != QSettings::NoError)
        reopenSettings(s);
    if (const auto status = s.settings->status(); status != QSettings::NoError) {
        throw StoreFailure(QStringLiteral("Cannot read the settings file %1: %2")
                               .arg(s.settings->fileName(), describe(status)));
    }
    const QStringList keys = s.settings->allKeys();
    for (const QString &key : keys) {
        // Token texts belong to the credential storage, whatever an old file may hold.
        if (LocalStore::isSecretKey(key) || s.changedBeforeLoad.contains(key))
            continue;
        s.view.insert(key, s.settings->value(key));
    }
}

QCoro::Task<void> load(std::shared_ptr<StoreState> s, std::shared_ptr<Completion> done) {
    std::exception_ptr error;
    try {
        if (!s->plainLoaded) {
            loadPlainKeys(*s);
            s->plainLoaded = true;
        }
        const std::optional<QString> access = co_await s->credentials->read(kAccessToken);
        const std::optional<QString> refresh = co_await s->credentials->read(kRefreshToken);
        const std::pair<QString, std::optional<QString>> secrets[] = {{kAccessToken, access},
                                                                      {kRefreshToken, refresh}};
        for (const auto &[key, value] : secrets) {
            if (value && !s->changedBeforeLoad.contains(key))
                s->view.insert(key, *value);
        }
        s->loaded = true;
        s->changedBeforeLoad.clear();
    } catch (...) {
        error = std::current_exception();
    }
    s->loading.reset();
    done->finish(error);
}

void persistSetting(StoreState &s, const Job &job) {
    // An object that once failed to reach the file keeps saying so, also after the cause is gone.
    if (s.settings->status() != QSettings::NoError)
        reopenSettings(s);
    if (job.kind == Job::Kind::Write)
        s.settings->setValue(job.key, job.value);
    else
        s.settings->remove(job.key);
    s.settings->sync();
    if (const auto status = s.settings->status(); status != QSettings::NoError) {
        const QString fileName = s.settings->fileName();
        reopenSettings(s);
        throw StoreFailure(QStringLiteral("Cannot write the settings file %1: %2")
                               .arg(fileName, describe(status)));
    }
}

QCoro::Task<void> persist(std::shared_ptr<StoreState> s, Job job) {
    if (!LocalStore::isSecretKey(job.key)) {
        persistSetting(*s, job);
        co_return;
    }
    if (job.kind == Job::Kind::Write)
        co_await s->credentials->write(job.key, job.value.toString());
    else
        co_await s->credentials->remove(job.key);
}

// Persists the queued jobs one after another, in the order they were made. Each job's waiter is
// resumed before the next job starts, so a caller that awaits one change and then makes the next
// keeps its order too.
QCoro::Task<void> runQueue(std::shared_ptr<StoreState> s) {
    while (!s->queue.empty()) {
        Job job = std::move(s->queue.front());
        s->queue.pop_front();
        std::exception_ptr error;
        try {
            co_await persist(s, job);
        } catch (...) {
            // Reported to whoever waits for this change; unwaited changes go through
            // startDetached, which logs it.
            error = std::current_exception();
        }
        job.done->finish(error);
    }
    s->persisting = false;
}

QCoro::Task<void> change(const std::shared_ptr<StoreState> &s, Job::Kind kind, QString key,
                         QVariant value) {
    if (kind == Job::Kind::Write)
        s->view.insert(key, value);
    else
        s->view.remove(key);
    if (!s->loaded)
        s->changedBeforeLoad.insert(key);

    auto done = std::make_shared<Completion>();
    s->queue.push_back(Job{kind, std::move(key), std::move(value), done});
    if (!s->persisting) {
        s->persisting = true;
        runQueue(s); // keeps itself alive until the queue is empty
    }
    return waitAndRethrow(std::move(done));
}

} // namespace

struct LocalStore::Private {
    std::shared_ptr<StoreState> state;
};

bool LocalStore::isSecretKey(const QString &key) {
    return key == kAccessToken || key == kRefreshToken;
}

LocalStore::LocalStore(std::unique_ptr<QSettings> settings,
                       std::shared_ptr<CredentialStore> credentials, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->state = std::make_shared<StoreState>();
    d->state->settings = std::move(settings);
    d->state->credentials = std::move(credentials);
}

LocalStore::~LocalStore() = default;

QCoro::Task<void> LocalStore::open() {
    const std::shared_ptr<StoreState> s = d->state;
    if (s->loaded)
        co_return;
    std::shared_ptr<Completion> done = s->loading;
    if (!done) {
        done = std::make_shared<Completion>();
        s->loading = done;
        load(s, done); // shared by every open() that comes while it runs
    }
    co_await waitFor(done);
    done->rethrowIfFailed();
}

std::optional<QString> LocalStore::getString(const QString &key) const {
    const auto it = d->state->view.constFind(key);
    if (it == d->state->view.cend())
        return std::nullopt;
    if (it->typeId() == QMetaType::LongLong)
        return QString::number(it->toLongLong());
    return it->toString();
}

std::optional<qint64> LocalStore::getInt(const QString &key) const {
    const auto it = d->state->view.constFind(key);
    if (it == d->state->view.cend())
        return std::nullopt;
    if (it->typeId() == QMetaType::LongLong)
        return it->toLongLong();
    // The settings file keeps no kinds: integers come back from it as text.
    bool ok = false;
    const qint64 value = it->toString().toLongLong(&ok);
    if (ok)
        return value;
    qCWarning(lcStore).noquote() << "Stored value of" << key << "is no integer; treated as absent";
    return std::nullopt;
}

QCoro::Task<void> LocalStore::setString(QString key, QString value) {
    return change(d->state, Job::Kind::Write, std::move(key), QVariant(std::move(value)));
}

QCoro::Task<void> LocalStore::setInt(QString key, qint64 value) {
    return change(d->state, Job::Kind::Write, std::move(key), QVariant(value));
}

QCoro::Task<void> LocalStore::remove(QString key) {
    return change(d->state, Job::Kind::Remove, std::move(key), QVariant());
}

} // namespace tallivo
