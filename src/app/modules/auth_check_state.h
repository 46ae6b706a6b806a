#pragma once

#include "app_context.h"
#include "entities/auth_token.h"
#include "services/http_client.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tallivo {

// The gate's state and the session holder. Screens reach it through AuthCheck.of (a scoped lookup
// up the item tree); C++ screen states get it through their `authCheck` property.
class AuthCheckState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(tallivo::SnackbarManagerState *snackbarManager READ snackbarManager WRITE
                   setSnackbarManager NOTIFY snackbarManagerChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY sessionChanged)
    Q_PROPERTY(bool tokenLoaded READ tokenLoaded NOTIFY sessionChanged)
public:
    explicit AuthCheckState(QObject *parent = nullptr);
    ~AuthCheckState() override;

    // Both texts set, a lifetime given, expiry strictly after now + 7200 s (to the microsecond).
    static bool isLoggedIn(const AuthToken &token, const QDateTime &now);

    AppContext *context() const;
    void setContext(AppContext *context);
    SnackbarManagerState *snackbarManager() const;
    void setSnackbarManager(SnackbarManagerState *manager);
    bool loggedIn() const { return m_loggedIn; }
    bool tokenLoaded() const { return m_authToken.has_value(); }
    const std::optional<AuthToken> &authToken() const { return m_authToken; }

    QCoro::Task<void> getAuthTokenFromLocalStorage();
    QCoro::Task<HttpResponse> authenticateWithPw(QString email, QString password, QString tfaCode);
    QCoro::Task<void> checkTokenValidity();
    QCoro::Task<bool> testTokenValidityWithReq();
    QCoro::Task<void> refreshAuthToken(AuthToken token);
    QCoro::Task<void> clearAuthTokenFromLocalStorage();

    // Writes the status code of a token endpoint answer; never its headers or body.
    static void printRes(const HttpResponse &response);

    // Fire-and-forget forms for callers that do not wait (screens, QML).
    Q_INVOKABLE void startCheckTokenValidity();
    Q_INVOKABLE void startClearAuthTokenFromLocalStorage();
    Q_INVOKABLE void startGetAuthTokenFromLocalStorage();

signals:
    void contextChanged();
    void snackbarManagerChanged();
    // Emitted at the end of every completed load of the token (a rebuild of the gate).
    void sessionChanged();

private:
    // The shared parts for a service made for one operation; throws a Failure without a context.
    ServiceContext services() const;
    void showBanner(const QString &message, bool isError) const;

    QPointer<AppContext> m_context;
    QPointer<SnackbarManagerState> m_snackbarManager;
    std::optional<AuthToken> m_authToken;
    bool m_loggedIn = false;
};

} // namespace tallivo
