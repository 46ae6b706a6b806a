#pragma once

#include "domain_service.h"
#include "net/http_client.h"
#include "service_context.h"

#include <QCoroTask>

namespace tallivo {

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
