/*
 * Turns an answer's body into text by the charset its Content-Type names. text() gets the name
 * from charset(), which leaves the parsing to charsetOf(). Wide encodings then go to decodeWide(),
 * other names that QStringDecoder knows go to that decoder, and the rest is read as ISO-8859-1.
 */
#include "net/http_message.h"

#include "entities/failure.h"
#include "net/wide_text.h"

#include <QStringDecoder>

#include <optional>

namespace tallivo {

namespace {

QByteArray charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so parameters start at 1; the first charset found wins. With
    // text/plain; Charset="UTF-8" the result is UTF-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        return value.trimmed();
    }
    return {};
}

} // namespace

QByteArray HttpResponse::charset() const {
    return charsetOf(headers.value("content-type"));
}

QString HttpResponse::text() const {
    const QByteArray charset = this->charset();
    if (!charset.isEmpty()) {
        const auto encoding = QStringConverter::encodingForName(charset.constData());
        if (encoding && isWideEncoding(*encoding)) {
            std::optional<QString> decoded = decodeWide(*encoding, body);
            if (!decoded) {
                throw FormatFailure(QStringLiteral("The body is not valid %1 text")
                                        .arg(QString::fromLatin1(charset)));
            }
            return std::move(*decoded);
        }
        // Stateless makes a character cut off at the end of the body an error instead of state
        // kept for a next call.
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            QString decoded = decoder.decode(body);
            if (decoder.hasError()) {
                throw FormatFailure(QStringLiteral("The body is not valid %1 text")
                                        .arg(QString::fromLatin1(charset)));
            }
            return decoded;
        }
    }
    // Every byte maps to one character in ISO-8859-1, so this fallback cannot fail.
    return QString::fromLatin1(body);
}

} // namespace tallivo
