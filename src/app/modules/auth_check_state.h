#pragma once

#include "app_context.h"
#include "entities/auth_token.h"
#include "net/http_client.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <memory>
#include <optional>

namespace tallivo {

// A password login as the login screen needs it: the answer authenticateWithPw hands back, and,
// where that is its substitute for an answer that never came or could not be read, the failure
// behind it, so that the screen can say what went wrong.
struct PasswordLogin {
    HttpResponse response;
    std::exception_ptr failure; // an ordinary Failure; none when response is the server's
};

// The gate's state and the session holder. Screens reach it through AuthCheck.of (a scoped lookup
// up the item tree); C++ screen states get it through their `authCheck` property.
class AuthCheckState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY sessionChanged)
    Q_PROPERTY(bool tokenLoaded READ tokenLoaded NOTIFY sessionChanged)
public:
    explicit AuthCheckState(QObject *parent = nullptr);
    ~AuthCheckState() override;

    // Both texts set, a lifetime given, expiry strictly after now + 7200 s (to the microsecond).
    static bool isLoggedIn(const AuthToken &token, const QDateTime &now);

    AppContext *context() const;
    void setContext(AppContext *context);
    bool loggedIn() const { return m_loggedIn; }
    bool tokenLoaded() const { return m_authToken.has_value(); }
    const std::optional<AuthToken> &authToken() const { return m_authToken; }

    QCoro::Task<void> getAuthTokenFromLocalStorage();
    QCoro::Task<HttpResponse> authenticateWithPw(QString email, QString password, QString tfaCode);
    // authenticateWithPw, with the failure that its substitute response stands for.
    QCoro::Task<PasswordLogin> logInWithPw(QString email, QString password, QString tfaCode);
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
    // Emitted at the end of every completed load of the token (a rebuild of the gate).
    void sessionChanged();

private:
    class Renewal;

    // The shared parts for a service made for one operation; throws a Failure without a context.
    ServiceContext services() const;
    void showBanner(const QString &message, bool isError) const;
    // The loaded token while it still stands for the current session: none from a log-out, a
    // refused renewal or a new login until the token is loaded again.
    std::optional<AuthToken> sessionToken() const;
    // The session the holder stands for is replaced: answers to requests made for the old one
    // are dropped, and a renewal still running for it no longer makes others wait.
    void startNewSession();
    // The refresh grant and what follows from its answer, without the one-at-a-time guard.
    QCoro::Task<void> renew(AuthToken token);
    QCoro::Task<void> removeStoredToken();

    QPointer<AppContext> m_context;
    std::optional<AuthToken> m_authToken;
    quint64 m_authTokenSession = 0; // the session that m_authToken was loaded in
    bool m_loggedIn = false;
    quint64 m_session = 0;
    quint64 m_logOuts = 0;
    std::shared_ptr<Renewal> m_renewal; // the renewal running for the current session
};

} // namespace tallivo
