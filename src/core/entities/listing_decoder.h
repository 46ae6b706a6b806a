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

// The bytes of a body in the pieces they arrive in.
class ListingFeed {
public:
    virtual ~ListingFeed() = default;
    // The next piece, never empty; an empty view at the end of the body. May wait for it, and
    // may throw to abandon the reading. A piece stays valid until the next call.
    virtual QByteArrayView next() = 0;
};

// A body that is all there.
class WholeBody final : public ListingFeed {
public:
    explicit WholeBody(QByteArrayView body)
        : m_body(body) {}
    QByteArrayView next() override;

private:
    QByteArrayView m_body;
};

// Reads a listing answer, a JSON object whose `items` is a list of objects, straight from its
// bytes into records, while they arrive. No document is built: a search answer can hold a hundred
// thousand registrations, and a document of them takes many times the answer's size, while each
// record here is built as its object ends. Nothing recurses per level of the answer, so any depth
// of nesting in values that are not kept is only counted.
//
// The rules are those of Guest::fromJson and Event::fromJson on the answer parsed by
// parseJsonText, with the same descriptions: FormatFailure when the text is not JSON (all of it:
// a NUL byte ends nothing) or a number beyond a double's range stands where a record keeps the
// value, TypeError when the answer is not an object, `items` is not a list of objects, or a known
// key holds a value of the wrong kind. The last of repeated keys counts. A UTF-8 body may begin
// with two byte order marks (one its decoder drops, one the parser skips); when it is not JSON and
// not UTF-8 text either, the FormatFailure says notTextFailure instead.
QList<Guest> decodeGuestItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure = {});
QList<Event> decodeEventItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure = {});

} // namespace tallivo
