#pragma once

#include "../entities/guest.h"
#include "service_context.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

class GuestService {
public:
    explicit GuestService(ServiceContext context);

    // Throws TransportFailure, FormatFailure (body not JSON) or TypeError (wrong shape or kinds).
    QCoro::Task<QList<Guest>> searchGuests(QString eventId, QString name);

private:
    ServiceContext m_context;
};

} // namespace tallivo
