#pragma once

#include "../entities/auth_token.h"
#include "service_context.h"

#include <QCoroTask>

namespace tallivo {

class AuthTokenService {
public:
    explicit AuthTokenService(ServiceContext context);

    // Absent keys give the empty token (empty texts, expiresIn -1, expiry 1 ms before the epoch).
    QCoro::Task<AuthToken> getAuthToken();
    // The access token alone, as a request's bearer; empty when none is stored. Reads nothing
    // else: the expiry is a local time, and making one asks the C library to look at the time
    // zone file again, for every request.
    QCoro::Task<QString> getAccessToken();
    // Completes once the writes are issued, without waiting for persistence.
    QCoro::Task<void> saveAuthToken(AuthToken token);
    // Removes the four token keys one after another, each completed before the next.
    QCoro::Task<void> clearAuthToken();

private:
    ServiceContext m_context;
};

} // namespace tallivo
