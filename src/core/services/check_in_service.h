#pragma once

#include "../entities/check_in_out_guest.h"
#include "net/http_client.h"
#include "service_context.h"
#include "visit_answer.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

// The two requests hand back the raw answer whatever its status; they throw only TransportFailure
// (and StoreFailure when the store cannot be read). The screens use the read forms, lookUpVisitor
// and checkInOut, which throw the same and hand back the answer as read by visit_answer.h.
class CheckInService {
public:
    explicit CheckInService(ServiceContext context);

    QCoro::Task<VisitorInfoAnswer> lookUpVisitor(QString visitorId);
    QCoro::Task<CheckInOutAnswer> checkInOut(QString visitorId,
                                             QList<CheckInOutGuest> checkinGuests,
                                             QList<CheckInOutGuest> checkoutGuests);

    QCoro::Task<HttpResponse> sendVisitorInfoRequest(QString visitorId);
    QCoro::Task<HttpResponse> checkInOutVisitor(QString visitorId,
                                                QList<CheckInOutGuest> checkinGuests,
                                                QList<CheckInOutGuest> checkoutGuests);

private:
    ServiceContext m_context;
};

} // namespace tallivo
