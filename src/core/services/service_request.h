#pragma once

#include "../entities/failure.h"
#include "../entities/json.h"
#include "http_client.h"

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

// Reads a listing answer: a JSON object whose `items` is an array of objects, whatever the status.
// Throws FormatFailure when the body is not JSON text and TypeError when the shape is wrong.
Json listingItems(const HttpResponse &response);

template <typename Record>
QList<Record> decodeListing(const HttpResponse &response, Record (*fromJson)(const Json &)) {
    const Json items = listingItems(response);
    QList<Record> records;
    records.reserve(qsizetype(items.size()));
    for (const Json &item : items) {
        records.append(fromJson(item));
    }
    return records;
}

} // namespace tallivo
