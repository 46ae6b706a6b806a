/*
 * Keeps the session's token in the local store under four separate keys. Each method opens the
 * store first and calls requireStore again after a wait, because the QPointer becomes null if the
 * store is destroyed meanwhile. Saving starts its writes and returns, whereas clearing waits for
 * each removal.
 */
#include "auth_token_service.h"

#include "detached.h"
#include "store_guard.h"

namespace tallivo {

namespace {

const QString kAccessToken = QStringLiteral("access_token");
const QString kRefreshToken = QStringLiteral("refresh_token");
const QString kExpiresIn = QStringLiteral("expires_in");
const QString kExpirationDate = QStringLiteral("expiration_date");

} // namespace

AuthTokenService::AuthTokenService(ServiceContext context)
    : m_context(context) {}

QCoro::Task<AuthToken> AuthTokenService::getAuthToken() {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    // No wait follows, so this one reference serves all the reads below.
    const LocalStore &view = requireStore(store);
    AuthToken token;
    token.accessToken = view.getString(kAccessToken).value_or(QString());
    token.refreshToken = view.getString(kRefreshToken).value_or(QString());
    token.expiresIn = view.getInt(kExpiresIn).value_or(-1);
    // The same -1 that saveAuthToken writes for an invalid expiry, so both cases read back alike:
    // a valid date, 23:59:59.999 UTC on 31 December 1969, which lies in the past.
    token.expirationDate =
        QDateTime::fromMSecsSinceEpoch(view.getInt(kExpirationDate).value_or(-1));
    co_return token;
}

QCoro::Task<QString> AuthTokenService::getAccessToken() {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    co_return requireStore(store).getString(kAccessToken).value_or(QString());
}

QCoro::Task<void> AuthTokenService::saveAuthToken(AuthToken token) {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    LocalStore &target = requireStore(store);
    // A token without a valid expiry is stored as expired rather than as the epoch.
    const qint64 expirationMs =
        token.expirationDate.isValid() ? token.expirationDate.toMSecsSinceEpoch() : -1;
    // The caller does not wait for persistence: the store's view holds the new values at once,
    // and a write that fails later is still logged.
    startDetached(target.setString(kAccessToken, token.accessToken), "Saving access_token");
    startDetached(target.setString(kRefreshToken, token.refreshToken), "Saving refresh_token");
    startDetached(target.setInt(kExpiresIn, token.expiresIn), "Saving expires_in");
    startDetached(target.setInt(kExpirationDate, expirationMs), "Saving expiration_date");
}

QCoro::Task<void> AuthTokenService::clearAuthToken() {
    const QPointer<LocalStore> store = m_context.store;
    co_await requireStore(store).open();
    // Each removal is a wait of its own, hence the new store check per key. A removal that throws
    // ends the loop and leaves the later keys in place; the access token goes first.
    for (const QString &key : {kAccessToken, kRefreshToken, kExpiresIn, kExpirationDate})
        co_await requireStore(store).remove(key);
}

} // namespace tallivo
