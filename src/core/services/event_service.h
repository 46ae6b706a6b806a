#pragma once

#include "../entities/event.h"
#include "service_context.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

class EventService {
public:
    explicit EventService(ServiceContext context);

    // Throws TransportFailure, FormatFailure (body not JSON) or TypeError (wrong shape or kinds).
    QCoro::Task<QList<Event>> getEvents();

private:
    ServiceContext m_context;
};

} // namespace tallivo
