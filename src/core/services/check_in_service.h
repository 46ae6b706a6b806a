#pragma once

#include "../entities/check_in_out_guest.h"
#include "net/http_client.h"
#include "service_context.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

// Both operations hand back the raw answer whatever its status; they throw only TransportFailure
// (and StoreFailure when the store cannot be read).
class CheckInService {
public:
    explicit CheckInService(ServiceContext context);

    QCoro::Task<HttpResponse> sendVisitorInfoRequest(QString visitorId);
    QCoro::Task<HttpResponse> checkInOutVisitor(QString visitorId,
                                                QList<CheckInOutGuest> checkinGuests,
                                                QList<CheckInOutGuest> checkoutGuests);

private:
    ServiceContext m_context;
};

} // namespace tallivo
