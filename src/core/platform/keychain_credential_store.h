#pragma once

#include "credential_store.h"

#include <QString>

namespace tallivo {

// The platform keychain through QtKeychain (Secret Service on Linux, Keychain on iOS, Keystore on
// Android). Never falls back to a plain file.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};

} // namespace tallivo
