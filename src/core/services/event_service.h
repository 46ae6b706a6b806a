#pragma once

#include "../entities/event.h"
#include "service_context.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

class EventService {
public:
    explicit EventService(ServiceContext context);

    // Throws TransportFailure, FormatFailure (body not JSON), TypeError (wrong shape or kinds) or,
    // for an answer of status 500 to 599 that is no listing, ServerErrorFailure.
    QCoro::Task<QList<Event>> getEvents();

private:
    ServiceContext m_context;
};

} // namespace tallivo
