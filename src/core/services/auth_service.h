#pragma once

#include "../entities/auth_token.h"
#include "domain_service.h"
#include "net/http_client.h"
#include "service_context.h"
#include "json/json.h"

#include <QCoroTask>
#include <QDateTime>

namespace tallivo {

// An answer of the token endpoint, read once: the screens ask it what they need and never see
// its JSON.
class TokenAnswer {
public:
    // Throws FormatFailure when the body is not JSON text in its charset.
    static TokenAnswer read(const HttpResponse &response);

    int statusCode() const { return m_statusCode; }
    bool isObject() const { return m_body.is_object(); }
    // The server asks for the two-factor code: its `error` is "tfa_required".
    bool asksForTfaCode() const;
    // The granted token; throws TypeError by the rules of AuthToken::fromTokenResponse.
    AuthToken token(const QDateTime &now) const;
    // The renewed token; throws by the rules of AuthToken::fromRefreshResponse.
    AuthToken renewedToken(const QDateTime &now, const QString &currentRefreshToken) const;

private:
    int m_statusCode = 0;
    Json m_body;
};

// Client of the token endpoint. Hands back every answer whatever its status; throws
// TransportFailure when none arrives.
class AuthService {
public:
    explicit AuthService(ServiceContext context);

    QCoro::Task<HttpResponse> sendManagerPwAuthRequest(QString username, QString password,
                                                       QString tfaCode);
    QCoro::Task<HttpResponse> sendTokenRefreshRequest(QString refreshToken);

private:
    ServiceContext m_context;
    DomainService m_domainService;
};

} // namespace tallivo
