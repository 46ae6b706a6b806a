/*
 * Searches the guests of one event by name: it waits for the base URL, then for an access token,
 * and only then sends the POST, so an exception from either wait ends the search before that.
 */
#include "guest_service.h"

#include "auth_token_service.h"
#include "domain_service.h"
#include "net/percent_encoding.h"
#include "service_request.h"
#include "services/listing_download.h"

namespace tallivo {

GuestService::GuestService(ServiceContext context)
    : m_context(context) {}

QCoro::Task<QList<Guest>> GuestService::searchGuests(QString eventId, QString name) {
    // Copied into the coroutine frame before the first wait, so that nothing after it reads a
    // member of this object.
    const ServiceContext context = m_context;
    DomainService domainService(context);
    AuthTokenService authTokenService(context);
    const QString baseUrl = co_await domainService.getDomain();
    // Encoding keeps the id one path segment: "a/b" goes out as "a%2Fb".
    const QUrl url =
        endpointUrl(baseUrl, QStringLiteral("apiExtern/events/") + encodePathSegment(eventId) +
                                 QStringLiteral("/visitors/search"));
    const QString accessToken = co_await authTokenService.getAccessToken();
    OrderedJson body = OrderedJson::object();
    body["status"] =
        OrderedJson::array({"CONFIRMED", "APPEARED", "OPEN", "ADDED", "INVITED", "DECLINED"});
    body["name"] = name.toStdString();
    co_return co_await sendForGuestListing(
        *context.http,
        bearerRequest("POST", url, "application/json", accessToken, std::move(body)));
}

} // namespace tallivo
