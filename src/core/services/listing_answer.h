#pragma once

#include "entities/event.h"
#include "entities/guest.h"
#include "net/http_message.h"
#include "json/json_feed.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tallivo {

// Read a listing answer straight from the body's bytes, with the rules and failures of
// decodeGuestItems and decodeEventItems. The body's charset is chosen as HttpResponse::text()
// chooses it; UTF-8 and ISO-8859-1 bodies are read without decoding them to a QString first, other
// charsets through text().
QList<Guest> readGuestListing(const HttpResponse &response);
// How a listing with this charset is read from its bytes as they come; none where only the whole
// body can be decoded (through HttpResponse::text()).
std::optional<ListingEncoding> listingEncodingOf(const QByteArray &charset);
// The failure of a body whose bytes are not text in its charset.
QString notTextFailure(const QByteArray &charset);
QList<Event> readEventListing(const HttpResponse &response);

} // namespace tallivo
