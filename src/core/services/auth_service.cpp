/*
 * Builds and sends the two form-encoded POSTs to the token endpoint, one with a name and password,
 * one with a refresh token, and reads what comes back. Both senders first wait for the base URL of
 * the chosen server, then let tokenRequest add the client credentials, and return the response
 * unread. TokenAnswer::read turns such a response into a status and JSON, which the caller can ask
 * for the two-factor case before taking a token from it.
 */
#include "auth_service.h"

#include "app_config.h"
#include "net/percent_encoding.h"
#include "service_request.h"

namespace tallivo {

namespace {

const QString tokenPath = QStringLiteral("auth/oauth/token");

// HTTP Basic identifies the client here, while the user's data travels in the form: id "a" and
// secret "b" are joined to "a:b" and sent as "Basic YTpi".
HttpRequest tokenRequest(const AppConfig &config, const QString &baseUrl, QByteArray form) {
    const QByteArray credentials =
        (config.oauthClientId + QLatin1Char(':') + config.oauthClientSecret).toUtf8();
    HttpRequest request;
    request.method = "POST";
    request.url = endpointUrl(baseUrl, tokenPath);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"authorization", "Basic " + credentials.toBase64()}};
    request.body = std::move(form);
    return request;
}

} // namespace

TokenAnswer TokenAnswer::read(const HttpResponse &response) {
    TokenAnswer answer;
    answer.m_statusCode = response.statusCode;
    answer.m_body = readJsonBody(response);
    return answer;
}

// The checks go from the outside in, so get_ref is reached only for a value known to be a string.
// A body that is no object, or an error of another kind, gives false instead of an exception.
bool TokenAnswer::asksForTfaCode() const {
    if (!m_body.is_object())
        return false;
    const auto error = m_body.find("error");
    return error != m_body.end() && error->is_string() &&
           error->get_ref<const std::string &>() == "tfa_required";
}

AuthToken TokenAnswer::token(const QDateTime &now) const {
    return AuthToken::fromTokenResponse(m_body, now);
}

AuthToken TokenAnswer::renewedToken(const QDateTime &now,
                                    const QString &currentRefreshToken) const {
    return AuthToken::fromRefreshResponse(m_body, now, currentRefreshToken);
}

AuthService::AuthService(ServiceContext context)
    : m_context(context)
    , m_domainService(context) {}

QCoro::Task<HttpResponse> AuthService::sendManagerPwAuthRequest(QString username, QString password,
                                                                QString tfaCode) {
    // Copied into the coroutine before the first wait, so that nothing after it goes through this.
    const ServiceContext context = m_context;
    DomainService domainService = m_domainService;
    const QString baseUrl = co_await domainService.getDomain();
    // Nothing is kept between calls, so a second attempt with a tfaCode has to bring the name and
    // password again.
    HttpRequest request =
        tokenRequest(*context.config, baseUrl,
                     encodeForm({{QStringLiteral("username"), username},
                                 {QStringLiteral("password"), password},
                                 {QStringLiteral("scope"), QStringLiteral("app")},
                                 {QStringLiteral("grant_type"), QStringLiteral("password")},
                                 {QStringLiteral("tfaCode"), tfaCode}}));
    co_return co_await context.http->send(std::move(request));
}

QCoro::Task<HttpResponse> AuthService::sendTokenRefreshRequest(QString refreshToken) {
    const ServiceContext context = m_context;
    DomainService domainService = m_domainService;
    const QString baseUrl = co_await domainService.getDomain();
    HttpRequest request =
        tokenRequest(*context.config, baseUrl,
                     encodeForm({{QStringLiteral("refresh_token"), refreshToken},
                                 {QStringLiteral("scope"), QStringLiteral("app")},
                                 {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}}));
    co_return co_await context.http->send(std::move(request));
}

} // namespace tallivo
