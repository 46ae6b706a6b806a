#include "event_service.h"

#include "auth_token_service.h"
#include "domain_service.h"
#include "service_request.h"
#include "services/listing_download.h"

namespace tallivo {

EventService::EventService(ServiceContext context)
    : m_context(context) {}

QCoro::Task<QList<Event>> EventService::getEvents() {
    const ServiceContext context = m_context;
    DomainService domainService(context);
    AuthTokenService authTokenService(context);
    const QString baseUrl = co_await domainService.getDomain();
    const QUrl url = endpointUrl(baseUrl, QStringLiteral("apiExtern/events/search"));
    const QString accessToken = co_await authTokenService.getAccessToken();
    HttpResponse response = co_await context.http->send(
        bearerRequest("POST", url, "application/json", accessToken, OrderedJson::object()));
    co_return co_await readEventListingOnWorker(std::move(response));
}

} // namespace tallivo
