/*
 * Turns an HTTP answer into guests or events, choosing from its charset how the decoder is fed.
 * UTF-8 and Latin-1 bodies go to it as raw bytes; a body in another charset becomes a QString
 * first and is fed as UTF-8. Both public readers run the same template and differ in the decode
 * function they pass.
 */
#include "services/listing_answer.h"

#include "entities/failure.h"
#include "entities/listing_decoder.h"

#include <QStringConverter>

namespace tallivo {

namespace {

template <typename Record>
QList<Record> readListing(const HttpResponse &response,
                          QList<Record> (*decode)(ListingFeed &, ListingEncoding,
                                                  const QString &)) {
    const QByteArray charset = response.charset();
    if (const std::optional<ListingEncoding> encoding = listingEncodingOf(charset)) {
        WholeBody body(response.body);
        return decode(body, *encoding, notTextFailure(charset));
    }
    const QByteArray text = response.text().toUtf8();
    // The charset's decoder has dropped its mark; the parser skips one more, where the reader
    // of UTF-8 bytes would skip two.
    if (text.startsWith("\xEF\xBB\xBF\xEF\xBB\xBF"))
        throw FormatFailure(QStringLiteral("The answer is not JSON"));
    WholeBody body(text);
    // toUtf8() yields valid UTF-8, so the message for undecodable bytes stays empty here.
    return decode(body, ListingEncoding::utf8, {});
}

} // namespace

std::optional<ListingEncoding> listingEncodingOf(const QByteArray &charset) {
    // A missing charset counts as Latin-1. A name Qt does not know gives an empty optional, which
    // equals neither encoding below and so ends as nullopt, just as a known one like UTF-16 does.
    const std::optional<QStringConverter::Encoding> encoding =
        charset.isEmpty() ? QStringConverter::Latin1
                          : QStringConverter::encodingForName(charset.constData());
    if (encoding == QStringConverter::Latin1)
        return ListingEncoding::latin1;
    if (encoding == QStringConverter::Utf8)
        return ListingEncoding::utf8;
    return std::nullopt;
}

QString notTextFailure(const QByteArray &charset) {
    return QStringLiteral("The body is not valid %1 text").arg(QString::fromLatin1(charset));
}

QList<Guest> readGuestListing(const HttpResponse &response) {
    return readListing(response, &decodeGuestItems);
}

QList<Event> readEventListing(const HttpResponse &response) {
    return readListing(response, &decodeEventItems);
}

} // namespace tallivo
