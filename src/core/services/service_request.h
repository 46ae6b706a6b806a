#pragma once

#include "../entities/failure.h"
#include "net/http_client.h"
#include "json/json.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace tallivo {

// The base URL and the endpoint path joined as text and read as a URL. The path's identifiers
// are already percent-encoded and must reach the wire as they are.
QUrl endpointUrl(const QString &baseUrl, const QString &path);

// A request of the event endpoints: authorized by the bearer token, with a compact UTF-8 JSON
// body when one is given.
HttpRequest bearerRequest(QByteArray method, QUrl url, QByteArray contentType,
                          const QString &accessToken, std::optional<OrderedJson> body);

// An answer's whole body as JSON, read from the text of its charset by parseJsonText (keepOnly
// as there). Throws FormatFailure when the body is not text in its charset or not JSON; whether
// it is an object is for the reader to check.
Json readJsonBody(const HttpResponse &response, const char *keepOnly = nullptr);

} // namespace tallivo
