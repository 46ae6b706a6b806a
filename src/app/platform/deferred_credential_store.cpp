/*
 * Wraps a credential storage so that each operation first waits for release() and is then passed
 * on, or goes straight through once released.
 */
#include "deferred_credential_store.h"

#include <QCoroSignal>

namespace tallivo {

DeferredCredentialStore::DeferredCredentialStore(std::shared_ptr<CredentialStore> store,
                                                 QObject *parent)
    : QObject(parent)
    , m_store(std::move(store)) {}

void DeferredCredentialStore::release() {
    if (m_released)
        return;
    // Set before the signal, so an operation started while the held ones resume does not wait for
    // a signal that will not come again.
    m_released = true;
    emit released();
}

QCoro::Task<void> DeferredCredentialStore::untilReleased() {
    // Operations held here resume in the order they connected, which keeps their order.
    if (!m_released)
        co_await qCoro(this, &DeferredCredentialStore::released);
}

QCoro::Task<std::optional<QString>> DeferredCredentialStore::read(QString key) {
    // The copy in the coroutine frame keeps the storage alive until the operation ends, even if
    // this object goes first.
    const std::shared_ptr<CredentialStore> store = m_store;
    co_await untilReleased();
    co_return co_await store->read(std::move(key));
}

QCoro::Task<void> DeferredCredentialStore::write(QString key, QString value) {
    const std::shared_ptr<CredentialStore> store = m_store;
    co_await untilReleased();
    co_await store->write(std::move(key), std::move(value));
}

QCoro::Task<void> DeferredCredentialStore::remove(QString key) {
    const std::shared_ptr<CredentialStore> store = m_store;
    co_await untilReleased();
    co_await store->remove(std::move(key));
}

} // namespace tallivo
