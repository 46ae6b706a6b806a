/*
 * Asks the server about one visitor and reports guests checked in or out. Both senders take the
 * same path: base URL, visitor URL, access token, then the send. Address and token are fetched
 * anew on each call, so a changed environment or a renewed token counts from the next request.
 * lookUpVisitor and checkInOut wrap the senders and pass the raw response to the matching reader.
 */
#include "check_in_service.h"

#include "auth_token_service.h"
#include "domain_service.h"
#include "net/percent_encoding.h"
#include "service_request.h"

#include <QDateTime>

namespace tallivo {

namespace {

// The id is encoded as one path segment, so that a slash inside it cannot add a level: "a/b"
// becomes "a%2Fb", followed by "/" and the action.
QUrl visitorUrl(const QString &baseUrl, const QString &visitorId, const QString &action) {
    return endpointUrl(baseUrl, QStringLiteral("apiExtern/events/visitors/") +
                                    encodePathSegment(visitorId) + QLatin1Char('/') + action);
}

// Starting from an explicit array makes an empty list come out as [] rather than null; the order
// of the guests is kept.
OrderedJson guestArray(const QList<CheckInOutGuest> &guests) {
    OrderedJson array = OrderedJson::array();
    for (const CheckInOutGuest &guest : guests) {
        array.push_back(guest.toJson());
    }
    return array;
}

} // namespace

CheckInService::CheckInService(ServiceContext context)
    : m_context(context) {}

QCoro::Task<HttpResponse> CheckInService::sendVisitorInfoRequest(QString visitorId) {
    const ServiceContext context = m_context;
    DomainService domainService(context);
    AuthTokenService authTokenService(context);
    const QString baseUrl = co_await domainService.getDomain();
    const QUrl url = visitorUrl(baseUrl, visitorId, QStringLiteral("checkin"));
    const QString accessToken = co_await authTokenService.getAccessToken();
    co_return co_await context.http->send(
        bearerRequest("GET", url, "application/x-www-form-urlencoded", accessToken, std::nullopt));
}

QCoro::Task<HttpResponse> CheckInService::checkInOutVisitor(QString visitorId,
                                                            QList<CheckInOutGuest> checkinGuests,
                                                            QList<CheckInOutGuest> checkoutGuests) {
    // The context copy and the two local services live in the coroutine, so the steps after a wait
    // do not need this object.
    const ServiceContext context = m_context;
    DomainService domainService(context);
    AuthTokenService authTokenService(context);
    const QString baseUrl = co_await domainService.getDomain();
    const QUrl url = visitorUrl(baseUrl, visitorId, QStringLiteral("checkInOut"));
    const QString accessToken = co_await authTokenService.getAccessToken();
    OrderedJson body = OrderedJson::object();
    body["printLabels"] = true;
    body["internalNote"] = "";
    // Milliseconds since the epoch, taken after the waits above and so close to the sending;
    // midnight UTC on 1 January 2024 would be 1704067200000.
    body["checkinDate"] = QDateTime::currentMSecsSinceEpoch();
    body["checkinGuests"] = guestArray(checkinGuests);
    body["checkoutGuests"] = guestArray(checkoutGuests);
    co_return co_await context.http->send(
        bearerRequest("POST", url, "application/json", accessToken, std::move(body)));
}

QCoro::Task<VisitorInfoAnswer> CheckInService::lookUpVisitor(QString visitorId) {
    const HttpResponse response = co_await sendVisitorInfoRequest(std::move(visitorId));
    co_return readVisitorInfoAnswer(response);
}

// Both lists have the same type, so the compiler does not notice when they are swapped: guests to
// check in come first, here and in checkInOutVisitor.
QCoro::Task<CheckInOutAnswer> CheckInService::checkInOut(QString visitorId,
                                                         QList<CheckInOutGuest> checkinGuests,
                                                         QList<CheckInOutGuest> checkoutGuests) {
    const HttpResponse response = co_await checkInOutVisitor(
        std::move(visitorId), std::move(checkinGuests), std::move(checkoutGuests));
    co_return readCheckInOutAnswer(response);
}

} // namespace tallivo
