#pragma once

#include "credential_store.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace tallivo {

// The keychain, or this run's memory where the keychain cannot be used. Without a working Secret
// Service (a desktop without a keyring, no session bus, a keyring whose unlock was cancelled) the
// door can still sign in: the session is then held in memory only, never in a plain file, and is
// gone when the program ends; keychainUnavailable() says so, for a notice that the sign-in will not
// be kept. Every operation asks the keychain first, so one that becomes available later is used
// from then on.
class FallbackCredentialStore : public QObject, public CredentialStore {
    Q_OBJECT
public:
    explicit FallbackCredentialStore(std::shared_ptr<CredentialStore> keychain,
                                     QObject *parent = nullptr);

    // The keychain failed its last operation, or does not hold what was last written: the sign-in
    // lives in memory and will not be kept after closing.
    bool keychainUnavailable() const { return m_keychainUnavailable; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    // Never fails: a log-out must end the session whether or not the keychain answers.
    QCoro::Task<void> remove(QString key) override;

signals:
    void keychainUnavailableChanged();

private:
    void keychainAnswered(bool failed);

    std::shared_ptr<CredentialStore> m_keychain;
    // What the keychain could not take, by key.
    QHash<QString, QString> m_memory;
    bool m_keychainUnavailable = false;
};

} // namespace tallivo
