#include "auth_check_state.h"

#include "entities/failure.h"
#include "json_body.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/detached.h"
#include "services/domain_service.h"
#include "services/logging.h"

#include <QDateTime>

namespace tallivo {

namespace {

HttpResponse substituteLoginResponse() {
    HttpResponse response;
    response.statusCode = 400;
    response.headers.insert("content-type", "application/json");
    response.body = "{\"error\":\"unknown error in AuthCheck.authenticateWithPw()\"}";
    return response;
}

} // namespace

AuthCheckState::AuthCheckState(QObject *parent)
    : QObject(parent) {}

AuthCheckState::~AuthCheckState() = default;

AppContext *AuthCheckState::context() const {
    return m_context;
}

void AuthCheckState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
}

SnackbarManagerState *AuthCheckState::snackbarManager() const {
    return m_snackbarManager;
}

void AuthCheckState::setSnackbarManager(SnackbarManagerState *manager) {
    if (m_snackbarManager == manager)
        return;
    m_snackbarManager = manager;
    emit snackbarManagerChanged();
}

ServiceContext AuthCheckState::services() const {
    if (!m_context)
        throw Failure(QStringLiteral("The session holder has no application context"));
    return m_context->services();
}

void AuthCheckState::showBanner(const QString &message, bool isError) const {
    if (m_snackbarManager)
        m_snackbarManager->showSnackBar(message, isError);
    else
        qCWarning(lcSession).noquote() << "No banner host for:" << message;
}

bool AuthCheckState::isLoggedIn(const AuthToken &token, const QDateTime &now) {
    if (token.accessToken.isEmpty() || token.refreshToken.isEmpty() || token.expiresIn == -1)
        return false;
    if (!token.expirationDate.isValid())
        return false;
    return token.expirationDate > now.addSecs(7200);
}

void AuthCheckState::printRes(const HttpResponse &response) {
    qCInfo(lcSession) << "Token endpoint answered with status" << response.statusCode;
}

QCoro::Task<void> AuthCheckState::getAuthTokenFromLocalStorage() {
    QPointer self(this);
    AuthTokenService tokens(services());
    const AuthToken token = co_await tokens.getAuthToken();
    if (!self)
        co_return;
    const bool verdict = isLoggedIn(token, QDateTime::currentDateTime());
    m_authToken = token;
    m_loggedIn = verdict;
    qCInfo(lcSession) << "Token loaded; logged in:" << verdict;
    // Every rebuild of the gate with a loaded token starts one probe, before the screen is chosen.
    startCheckTokenValidity();
    emit sessionChanged();
}

QCoro::Task<HttpResponse> AuthCheckState::authenticateWithPw(QString email, QString password,
                                                             QString tfaCode) {
    QPointer self(this);
    QPointer<SnackbarManagerState> banners = m_snackbarManager;
    try {
        const ServiceContext context = services();
        AuthService authService(context);
        HttpResponse response =
            co_await authService.sendManagerPwAuthRequest(email, password, tfaCode);
        printRes(response);
        if (response.statusCode != 200)
            co_return response;

        // A TypeError here (a token field missing or of the wrong kind) is not an ordinary failure:
        // it leaves this operation uncaught, before anything is stored or shown.
        const AuthToken token =
            AuthToken::fromTokenResponse(decodeJsonBody(response), QDateTime::currentDateTime());
        startDetached(AuthTokenService(context).saveAuthToken(token), "saveAuthToken");
        if (banners)
            banners->showSnackBar(QStringLiteral("Erfolgreich eingelogt."), false);
        if (self)
            self->startGetAuthTokenFromLocalStorage();
        co_return response;
    } catch (const Failure &failure) {
        qCWarning(lcSession).noquote() << "Password login failed:" << failure.description();
    }
    if (banners)
        banners->showSnackBar(QStringLiteral("Fehler beim Einloggen mit Passwort."), true);
    co_return substituteLoginResponse();
}

QCoro::Task<void> AuthCheckState::checkTokenValidity() {
    QPointer self(this);
    if (!m_authToken || m_authToken->accessToken.isEmpty())
        co_return;
    const bool accepted = co_await testTokenValidityWithReq();
    if (!self || accepted)
        co_return;
    if (!self->m_authToken)
        co_return;
    qCInfo(lcSession) << "The server rejected the token; refreshing it";
    startDetached(self->refreshAuthToken(*self->m_authToken), "refreshAuthToken");
}

QCoro::Task<bool> AuthCheckState::testTokenValidityWithReq() {
    QPointer self(this);
    const ServiceContext context = services();
    DomainService domainService(context);
    const QString baseUrl = co_await domainService.getDomain();
    if (!self || !self->m_authToken || self->m_authToken->accessToken.isEmpty())
        co_return false;

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(baseUrl + QStringLiteral("apiExtern/events/search"));
    request.headers = {
        {"Content-Type", "application/json"},
        {"authorization", "Bearer " + self->m_authToken->accessToken.toUtf8()},
    };
    request.body = QByteArrayLiteral("{}");
    const HttpResponse response = co_await context.http->send(std::move(request));
    const bool accepted = !response.body.contains("invalid_token");
    qCInfo(lcSession) << "Token probe answered with status" << response.statusCode
                      << "; accepted:" << accepted;
    co_return accepted;
}

QCoro::Task<void> AuthCheckState::refreshAuthToken(AuthToken token) {
    QPointer self(this);
    QPointer<SnackbarManagerState> banners = m_snackbarManager;
    if (token.refreshToken.isEmpty())
        co_return;
    ServiceContext context;
    HttpResponse response;
    Json body;
    try {
        context = services();
        AuthService authService(context);
        response = co_await authService.sendTokenRefreshRequest(token.refreshToken);
        printRes(response);
        body = decodeJsonBody(response);
    } catch (const Failure &failure) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Error: Failed to refresh AuthToken: ") + failure.description();
        co_return;
    }
    if (!body.is_object())
        throw TypeError(QStringLiteral("The token endpoint's answer is not a JSON object"));

    if (response.statusCode != 200) {
        if (self)
            self->startClearAuthTokenFromLocalStorage();
        if (banners)
            banners->showSnackBar(
                QStringLiteral("Sicherheits Token ist abgelaufen und konnte nicth "
                               "erneuert werden. Bitte erneut einloggen"),
                true);
        co_return;
    }

    // The banner follows the token: an answer that cannot be made into a token shows nothing.
    const AuthToken renewed = AuthToken::fromTokenResponse(body, QDateTime::currentDateTime());
    if (banners)
        banners->showSnackBar(QStringLiteral("Sicherheits Token war abgelaufen und konnte "
                                             "erfolgreich erneuert werden. Bitte versuchen sie es "
                                             "nochmal"),
                              false);
    startDetached(AuthTokenService(context).saveAuthToken(renewed), "saveAuthToken");
    if (self)
        self->startGetAuthTokenFromLocalStorage();
}

QCoro::Task<void> AuthCheckState::clearAuthTokenFromLocalStorage() {
    QPointer self(this);
    AuthTokenService tokens(services());
    co_await tokens.clearAuthToken();
    if (self)
        self->startGetAuthTokenFromLocalStorage();
}

void AuthCheckState::startCheckTokenValidity() {
    startDetached(checkTokenValidity(), "checkTokenValidity");
}

void AuthCheckState::startClearAuthTokenFromLocalStorage() {
    startDetached(clearAuthTokenFromLocalStorage(), "clearAuthTokenFromLocalStorage");
}

void AuthCheckState::startGetAuthTokenFromLocalStorage() {
    startDetached(getAuthTokenFromLocalStorage(), "getAuthTokenFromLocalStorage");
}

} // namespace tallivo
