#pragma once

// The decoding that the listing reader (decodeGuestItems, decodeEventItems) is held to: the whole
// answer parsed into a document, each of its items decoded by JsonReader. The program reads
// listings only with the listing reader; the tests compare the two, and the decoder benchmark
// takes this one as its floor.

#include "entities/event.h"
#include "entities/guest.h"
#include "net/http_message.h"
#include "json/json.h"

#include <QList>

namespace tallivo {

// Throw TypeError when a known key holds a value of the wrong kind.
Guest guestFromJson(const Json &object);
Event eventFromJson(const Json &object);

// Reads a listing answer: a JSON object whose `items` is an array of objects, whatever the status.
// Throws FormatFailure when the body is not JSON text and TypeError when the shape is wrong.
Json listingItems(const HttpResponse &response);

// Decodes a listing answer through a document of the whole answer.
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
