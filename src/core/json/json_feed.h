#pragma once

#include <QByteArrayView>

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

} // namespace tallivo
