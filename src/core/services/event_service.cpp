/*
 * Posts an empty JSON object to the event search for two purposes: getEvents wants the listing,
 * acceptsToken only the server's view of the token. The first takes the token from the store and
 * hands the response to a worker for reading; the second asks its callback and searches the raw
 * body.
 */
#include "event_service.h"

#include "auth_token_service.h"
#include "domain_service.h"
#include "logging.h"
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

QCoro::Task<bool> EventService::acceptsToken(std::function<QString()> currentToken) {
    const ServiceContext context = m_context;
    DomainService domainService(context);
    const QString baseUrl = co_await domainService.getDomain();
    // Called only after the wait, so whatever the callback captures must still be alive then.
    const QString accessToken = currentToken();
    if (accessToken.isEmpty())
        co_return false;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(baseUrl + QStringLiteral("apiExtern/events/search"));
    request.headers = {
        {"Content-Type", "application/json"},
        {"authorization", "Bearer " + accessToken.toUtf8()},
    };
    request.body = QByteArrayLiteral("{}");
    const HttpResponse response = co_await context.http->send(std::move(request));
    // The body decides, not the status: a 500 without this text counts as accepted, a 200
    // containing it does not. A plain byte search also works on bodies that are not JSON.
    const bool accepted = !response.body.contains("invalid_token");
    qCInfo(lcSession) << "Token probe answered with status" << response.statusCode
                      << "; accepted:" << accepted;
    co_return accepted;
}

} // namespace tallivo
