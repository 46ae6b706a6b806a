#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tallivo {

// The platform's protected storage for secrets (a keychain). Every operation fails with
// StoreFailure when the storage cannot be opened, read or written.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Absent when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing an absent key succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace tallivo
