#pragma once

#include "event.h"
#include "guest.h"

#include <QByteArrayView>
#include <QList>

namespace tallivo {

// How the bytes of a listing answer map to its text.
enum class ListingEncoding {
    utf8,   // the bytes are the text; a byte order mark is part of it
    latin1, // every byte is one character
};

// Reads a listing answer, a JSON object whose `items` is a list of objects, straight from its
// bytes into records. No document is built: a search answer can hold a hundred thousand
// registrations, and a document of them takes many times the answer's size, while each record
// here is built as its object ends. Nothing recurses per level of the answer, so any depth of
// nesting in values that are not kept is only counted.
//
// The rules are those of Guest::fromJson and Event::fromJson on the parsed answer, with the same
// descriptions: FormatFailure when the text is not JSON or holds a number beyond a double's range,
// TypeError when the answer is not an object, `items` is not a list of objects, or a known key
// holds a value of the wrong kind. The last of repeated keys counts.
QList<Guest> decodeGuestItems(QByteArrayView body, ListingEncoding encoding);
QList<Event> decodeEventItems(QByteArrayView body, ListingEncoding encoding);

} // namespace tallivo
