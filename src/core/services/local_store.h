#pragma once

#include "../platform/credential_store.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace tallivo {

// The process-wide key-value store. Reads and writes work on an in-memory view that changes at
// once; persistence (QSettings for plain keys, the credential storage for the token texts) follows
// in the order the writes were made. A read started after a write therefore sees it, also when the
// write was not awaited.
class LocalStore : public QObject {
    Q_OBJECT
public:
    // Keys kept in the credential storage, never in the settings file.
    static bool isSecretKey(const QString &key);

    LocalStore(std::unique_ptr<QSettings> settings, std::shared_ptr<CredentialStore> credentials,
               QObject *parent = nullptr);
    ~LocalStore() override;

    // Loads the secrets from the credential storage the first time; later calls return at once.
    // Throws StoreFailure when the storage cannot be read (the next call tries again).
    QCoro::Task<void> open();

    // Read the in-memory view; call open() first.
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;

    // Change the view at once; the task completes when the value has been persisted and throws
    // StoreFailure when persisting fails.
    QCoro::Task<void> setString(QString key, QString value);
    QCoro::Task<void> setInt(QString key, qint64 value);
    QCoro::Task<void> remove(QString key);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tallivo
