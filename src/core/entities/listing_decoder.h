#pragma once

#include "event.h"
#include "guest.h"
#include "json/json_feed.h"

#include <QList>

namespace tallivo {

// Reads a listing answer, a JSON object whose `items` is a list of objects, straight from its
// bytes into records, while they arrive. No document is built: a search answer can hold a hundred
// thousand registrations, and a document of them takes many times the answer's size, while each
// record here is built as its object ends. Nothing recurses per level of the answer, so any depth
// of nesting in values that are not kept is only counted.
//
// The rules are those of JsonReader decoding each item of the answer parsed by parseJsonText, the
// keys checked as listing_schema lists them, with the same descriptions: FormatFailure when the
// text is not JSON (all of it: a NUL byte ends nothing) or a number beyond a double's range stands
// where a record keeps the value, TypeError when the answer is not an object, `items` is not a list
// of objects, or a known key holds a value of the wrong kind. The last of repeated keys counts. A
// UTF-8 body may begin with two byte order marks (one its decoder drops, one the parser skips);
// when it is not JSON and not UTF-8 text either, the FormatFailure says notTextFailure instead.
QList<Guest> decodeGuestItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure = {});
QList<Event> decodeEventItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure = {});

} // namespace tallivo
