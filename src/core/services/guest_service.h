#pragma once

#include "../entities/guest.h"
#include "service_context.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

class GuestService {
public:
    explicit GuestService(ServiceContext context);

    // Throws TransportFailure, FormatFailure (body not JSON), TypeError (wrong shape or kinds) or,
    // for an answer of status 500 to 599 that is no listing, ServerErrorFailure.
    QCoro::Task<QList<Guest>> searchGuests(QString eventId, QString name);

private:
    ServiceContext m_context;
};

} // namespace tallivo
