#pragma once

#include "platform/credential_store.h"

#include <QObject>

#include <memory>

namespace tallivo {

// Holds every operation on the credential storage until release(), then passes them on in the
// order they were asked for. The program releases it once its first frame is drawn: opening the
// storage (its library, the session bus) would otherwise delay the login screen, which the gate
// shows before the session is known anyway.
class DeferredCredentialStore : public QObject, public CredentialStore {
    Q_OBJECT
public:
    explicit DeferredCredentialStore(std::shared_ptr<CredentialStore> store,
                                     QObject *parent = nullptr);

    void release();
    bool isReleased() const { return m_released; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

signals:
    void released();

private:
    QCoro::Task<void> untilReleased();

    std::shared_ptr<CredentialStore> m_store;
    bool m_released = false;
};

} // namespace tallivo
