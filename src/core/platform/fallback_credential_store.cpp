/*
 * Pairs each keychain call with an in-memory copy of what the keychain has not taken. This object
 * may be destroyed while a call is awaited, so the coroutines hold the keychain in a local and
 * touch members afterwards only if the QPointer is still set. Each then reports the outcome to
 * keychainAnswered, which maintains the flag.
 */
#include "fallback_credential_store.h"

#include "../entities/failure.h"
#include "../services/logging.h"

#include <QPointer>

namespace tallivo {

FallbackCredentialStore::FallbackCredentialStore(std::shared_ptr<CredentialStore> keychain,
                                                 QObject *parent)
    : QObject(parent)
    , m_keychain(std::move(keychain)) {}

QCoro::Task<std::optional<QString>> FallbackCredentialStore::read(QString key) {
    QPointer self(this);
    const std::shared_ptr<CredentialStore> keychain = m_keychain;
    // Stays empty when the keychain fails, so without a copy in memory the caller sees the key as
    // absent.
    std::optional<QString> stored;
    bool failed = false;
    try {
        stored = co_await keychain->read(key);
    } catch (const StoreFailure &failure) {
        // The description names the backend's problem, never a secret.
        qCWarning(lcSession).noquote() << failure.description();
        failed = true;
    }
    if (!self)
        co_return stored;
    keychainAnswered(failed);
    // What was written while the keychain was away is newer than anything it may hold.
    if (const auto kept = m_memory.constFind(key); kept != m_memory.cend())
        co_return *kept;
    co_return stored;
}

QCoro::Task<void> FallbackCredentialStore::write(QString key, QString value) {
    QPointer self(this);
    const std::shared_ptr<CredentialStore> keychain = m_keychain;
    // Stored before the wait, so that a read finishing meanwhile returns the new value.
    m_memory.insert(key, value);
    bool failed = false;
    try {
        co_await keychain->write(key, value);
    } catch (const StoreFailure &failure) {
        qCWarning(lcSession).noquote() << failure.description() << "- kept in memory only";
        failed = true;
    }
    if (!self)
        co_return;
    // Kept by the keychain: the memory's copy would only outlive a later change made there.
    if (!failed && m_memory.value(key) == value)
        m_memory.remove(key);
    // Called after the copy is dropped, since a non-empty memory counts as unavailable.
    keychainAnswered(failed);
}

QCoro::Task<void> FallbackCredentialStore::remove(QString key) {
    QPointer self(this);
    const std::shared_ptr<CredentialStore> keychain = m_keychain;
    m_memory.remove(key);
    bool failed = false;
    try {
        co_await keychain->remove(key);
    } catch (const StoreFailure &failure) {
        qCWarning(lcSession).noquote() << failure.description();
        failed = true;
    }
    if (self)
        keychainAnswered(failed);
}

void FallbackCredentialStore::keychainAnswered(bool failed) {
    // A successful call for one key does not clear the flag while another key is still held in
    // memory.
    const bool unavailable = failed || !m_memory.isEmpty();
    if (m_keychainUnavailable == unavailable)
        return;
    m_keychainUnavailable = unavailable;
    emit keychainUnavailableChanged();
}

} // namespace tallivo
