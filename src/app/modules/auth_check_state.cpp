#include "auth_check_state.h"

#include "entities/failure.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/detached.h"
#include "services/event_service.h"
#include "services/logging.h"

#include <QDateTime>

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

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

// The outcome of the running renewal, shared with those who wait for it. Waiters are resumed
// directly when it ends; being shared, it outlives whichever side goes away first.
class AuthCheckState::Renewal {
public:
    void finish(std::exception_ptr error) {
        m_done = true;
        m_error = std::move(error);
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    void rethrowIfFailed() const {
        if (m_error)
            std::rethrow_exception(m_error);
    }

    // Refers to a renewal that the waiting coroutine keeps alive. It holds no shared pointer of
    // its own: with GCC 12, one held by a temporary awaiter across the suspension was released
    // once too often (a use after free under AddressSanitizer).
    struct Awaiter {
        Renewal *renewal;
        bool await_ready() const noexcept { return renewal->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { renewal->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

private:
    bool m_done = false;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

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

ServiceContext AuthCheckState::services() const {
    if (!m_context)
        throw Failure(QStringLiteral("The session holder has no application context"));
    return m_context->services();
}

void AuthCheckState::showBanner(const QString &message, bool isError) const {
    if (auto *banners = bannersOf(m_context))
        banners->showSnackBar(message, isError);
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
    m_authTokenSession = m_session;
    m_loggedIn = verdict;
    qCInfo(lcSession) << "Token loaded; logged in:" << verdict;
    // Every rebuild of the gate with a loaded token starts one probe, before the screen is chosen.
    startCheckTokenValidity();
    emit sessionChanged();
}

QCoro::Task<HttpResponse> AuthCheckState::authenticateWithPw(QString email, QString password,
                                                             QString tfaCode) {
    PasswordLogin login =
        co_await logInWithPw(std::move(email), std::move(password), std::move(tfaCode));
    co_return std::move(login.response);
}

QCoro::Task<PasswordLogin> AuthCheckState::logInWithPw(QString email, QString password,
                                                       QString tfaCode) {
    QPointer self(this);
    QPointer<SnackbarManagerState> banners = bannersOf(m_context);
    const quint64 logOuts = m_logOuts;
    std::exception_ptr fault;
    try {
        const ServiceContext context = services();
        AuthService authService(context);
        HttpResponse response =
            co_await authService.sendManagerPwAuthRequest(email, password, tfaCode);
        printRes(response);
        if (response.statusCode != 200)
            co_return PasswordLogin{std::move(response), {}};

        // A TypeError here (a token field missing or of the wrong kind) is not an ordinary failure:
        // it leaves this operation uncaught, before anything is stored or shown.
        const AuthToken token = TokenAnswer::read(response).token(QDateTime::currentDateTime());
        // Logged out while this answer was out (a renewal opened the menu meanwhile, and the user
        // left it): a request made before the log-out must not sign anyone in after it.
        if (!self || self->m_logOuts != logOuts) {
            qCInfo(lcSession) << "A password login was answered after a log-out; dropped";
            co_return PasswordLogin{std::move(response), {}};
        }
        self->startNewSession();
        startDetached(AuthTokenService(context).saveAuthToken(token), "saveAuthToken");
        if (banners)
            banners->showSnackBar(QStringLiteral("Erfolgreich eingelogt."), false);
        self->startGetAuthTokenFromLocalStorage();
        co_return PasswordLogin{std::move(response), {}};
    } catch (const Failure &failure) {
        qCWarning(lcSession).noquote() << "Password login failed:" << failure.description();
        fault = std::current_exception();
    }
    if (banners)
        banners->showSnackBar(QStringLiteral("Fehler beim Einloggen mit Passwort."), true);
    co_return PasswordLogin{substituteLoginResponse(), fault};
}

QCoro::Task<void> AuthCheckState::checkTokenValidity() {
    QPointer self(this);
    const std::optional<AuthToken> probed = sessionToken();
    if (!probed || probed->accessToken.isEmpty())
        co_return;
    const quint64 session = m_session;
    const bool accepted = co_await testTokenValidityWithReq();
    if (!self || accepted)
        co_return;
    const std::optional<AuthToken> current = self->sessionToken();
    if (self->m_session != session || !current)
        co_return;
    if (self->m_renewal) {
        co_await self->refreshAuthToken(*current); // waits for the renewal already running
        co_return;
    }
    // A renewal that ended while this probe was out has replaced the token it was rejected for.
    if (current->accessToken != probed->accessToken)
        co_return;
    qCInfo(lcSession) << "The server rejected the token; refreshing it";
    startDetached(self->refreshAuthToken(*current), "refreshAuthToken");
}

QCoro::Task<bool> AuthCheckState::testTokenValidityWithReq() {
    QPointer self(this);
    // The token as it stands once the server's address is known; the session may have ended.
    std::function<QString()> currentToken = [self]() -> QString {
        const std::optional<AuthToken> token = self ? self->sessionToken() : std::nullopt;
        return token ? token->accessToken : QString();
    };
    // Built before the wait: GCC 12 destroys a non-trivial temporary of a co_await expression
    // twice.
    QCoro::Task<bool> probe = EventService(services()).acceptsToken(std::move(currentToken));
    co_return co_await std::move(probe);
}

QCoro::Task<void> AuthCheckState::refreshAuthToken(AuthToken token) {
    // One renewal at a time. A server that rotates refresh tokens revokes the one it was sent, so
    // a second renewal with it would be refused and end the session that the first had just
    // renewed. Whoever needs a renewal while one runs waits for that one's outcome instead.
    if (const std::shared_ptr<Renewal> running = m_renewal) {
        qCInfo(lcSession) << "A token renewal is already running; waiting for its outcome";
        co_await Renewal::Awaiter{running.get()};
        running->rethrowIfFailed();
        co_return;
    }
    if (token.refreshToken.isEmpty())
        co_return;
    QPointer self(this);
    const auto renewal = std::make_shared<Renewal>();
    m_renewal = renewal;
    std::exception_ptr error;
    try {
        co_await renew(std::move(token));
    } catch (...) {
        error = std::current_exception();
    }
    if (self && self->m_renewal == renewal)
        self->m_renewal.reset();
    renewal->finish(error);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> AuthCheckState::renew(AuthToken token) {
    QPointer self(this);
    const quint64 session = m_session;
    ServiceContext context;
    std::optional<TokenAnswer> answer;
    try {
        context = services();
        AuthService authService(context);
        const HttpResponse response =
            co_await authService.sendTokenRefreshRequest(token.refreshToken);
        printRes(response);
        answer = TokenAnswer::read(response);
    } catch (const Failure &failure) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Error: Failed to refresh AuthToken: ") + failure.description();
        co_return;
    }
    if (!self)
        co_return;
    // Logged out (or signed in anew) while the answer was out: whatever it says belongs to a
    // session that has ended, and saving it would open that session again.
    if (self->m_session != session) {
        qCInfo(lcSession) << "A token renewal was answered after its session had ended; dropped";
        co_return;
    }
    if (!answer->isObject())
        throw TypeError(QStringLiteral("The token endpoint's answer is not a JSON object"));

    if (answer->statusCode() != 200) {
        self->startNewSession();
        startDetached(self->removeStoredToken(), "clearAuthTokenFromLocalStorage");
        self->showBanner(QStringLiteral("Sicherheits Token ist abgelaufen und konnte nicth "
                                        "erneuert werden. Bitte erneut einloggen"),
                         true);
        co_return;
    }

    // The banner follows the token: an answer that cannot be made into a token shows nothing.
    AuthToken renewed;
    try {
        renewed = answer->renewedToken(QDateTime::currentDateTime(), token.refreshToken);
    } catch (const Failure &failure) {
        // A number too large to be read where the token needs it.
        qCWarning(lcSession).noquote()
            << QStringLiteral("Error: Failed to refresh AuthToken: ") + failure.description();
        co_return;
    }
    self->showBanner(QStringLiteral("Sicherheits Token war abgelaufen und konnte erfolgreich "
                                    "erneuert werden. Bitte versuchen sie es nochmal"),
                     false);
    startDetached(AuthTokenService(context).saveAuthToken(renewed), "saveAuthToken");
    // The renewal ends once the holder has the renewed token, so that a rejection of the old one
    // that arrives later is never taken for a reason to renew again.
    co_await self->getAuthTokenFromLocalStorage();
}

QCoro::Task<void> AuthCheckState::clearAuthTokenFromLocalStorage() {
    ++m_logOuts;
    startNewSession();
    co_await removeStoredToken();
}

QCoro::Task<void> AuthCheckState::removeStoredToken() {
    QPointer self(this);
    AuthTokenService tokens(services());
    co_await tokens.clearAuthToken();
    if (self)
        self->startGetAuthTokenFromLocalStorage();
}

std::optional<AuthToken> AuthCheckState::sessionToken() const {
    if (m_authTokenSession != m_session)
        return std::nullopt;
    return m_authToken;
}

void AuthCheckState::startNewSession() {
    ++m_session;
    m_renewal.reset();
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
