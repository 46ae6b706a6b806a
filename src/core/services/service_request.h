#pragma once

#include "../entities/failure.h"
#include "../entities/listing_decoder.h"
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

// Reads a listing answer: a JSON object whose `items` is an array of objects, whatever the status.
// Throws FormatFailure when the body is not JSON text and TypeError when the shape is wrong.
Json listingItems(const HttpResponse &response);

// Decodes a listing answer through a document of the whole answer. The screens read listings
// with readGuestListing and readEventListing; this stays as the reference they are held to.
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

// Read a listing answer straight from the body's bytes, with the rules and failures of
// decodeListing with Guest::fromJson and Event::fromJson (see decodeGuestItems). The body's charset
// is chosen as HttpResponse::text() chooses it; UTF-8 and ISO-8859-1 bodies are read without
// decoding them to a QString first, other charsets through text().
QList<Guest> readGuestListing(const HttpResponse &response);
// How a listing with this charset is read from its bytes as they come; none where only the whole
// body can be decoded (through HttpResponse::text()).
std::optional<ListingEncoding> listingEncodingOf(const QByteArray &charset);
// The failure of a body whose bytes are not text in its charset.
QString notTextFailure(const QByteArray &charset);
QList<Event> readEventListing(const HttpResponse &response);

// The same readers on a worker thread, so that the window keeps drawing while a large answer is
// read. The worker owns the answer and frees it there; the caller gets the records, or the
// failure the reader threw, back on its own thread once the worker is done (a ServerErrorFailure
// in its place when the status is 500 to 599). A caller that has gone away meanwhile must check
// for that after the wait, as after any other.
QCoro::Task<QList<Guest>> readGuestListingOnWorker(HttpResponse response);
QCoro::Task<QList<Event>> readEventListingOnWorker(HttpResponse response);

// Sends the request and reads its answer as a guest listing on a worker while the body arrives,
// so that the records are ready soon after its last byte and the whole body is never held. Only
// a 200 JSON answer in UTF-8 or ISO-8859-1 is read so; any other answer is read whole by
// readGuestListingOnWorker. The records and failures are those of send() and readGuestListing:
// an answer cut short fails as send() fails, whatever of it was read.
QCoro::Task<QList<Guest>> sendForGuestListing(HttpClient &http, HttpRequest request);

// Listings being read while they arrive, for tests: each worker ends when its body is complete,
// cut short or abandoned.
int listingDownloadsInProgress();

} // namespace tallivo
