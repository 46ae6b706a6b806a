#pragma once

#include "../entities/event.h"
#include "service_context.h"

#include <QCoroTask>
#include <QList>

#include <functional>

namespace tallivo {

class EventService {
public:
    explicit EventService(ServiceContext context);

    // Throws TransportFailure, FormatFailure (body not JSON), TypeError (wrong shape or kinds) or,
    // for an answer of status 500 to 599 that is no listing, ServerErrorFailure.
    QCoro::Task<QList<Event>> getEvents();
    // The token probe: an empty event search with the token that currentToken gives once the
    // server's address is known (the session may have ended meanwhile: an empty token sends
    // nothing and is not accepted). False when the answer names "invalid_token"; throws
    // TransportFailure when none arrives.
    QCoro::Task<bool> acceptsToken(std::function<QString()> currentToken);

private:
    ServiceContext m_context;
};

} // namespace tallivo
