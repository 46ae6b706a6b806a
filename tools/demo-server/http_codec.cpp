/*
 * Turns the encoded parts of an HTTP request (form bodies, percent-encoded text, Content-Type and
 * Authorization values) into plain values. A form body goes through decodeForm, which passes each
 * name and value to percentDecode, and formValue then searches the resulting list. The functions
 * share no state, and malformed escapes, UTF-8 or base64 give an empty optional instead of a
 * partial result.
 */
#include "http_codec.h"

#include <QStringDecoder>

namespace tallivo::demo {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The size check comes first so that at() stays in range. "basic abc" matches "Basic"; "Basicabc"
// and a bare "Basic" do not.
bool schemeIs(const QByteArray &authorization, const QByteArray &scheme) {
    return authorization.size() > scheme.size() && authorization.at(scheme.size()) == ' ' &&
           authorization.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> percentDecode(const QByteArray &encoded, bool plusIsSpace) {
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '%') {
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int high = hexValue(encoded.at(i + 1));
            const int low = hexValue(encoded.at(i + 2));
            if (high < 0 || low < 0)
                return std::nullopt;
            // Collected as bytes because one character may span several escapes: "%C3%BC" gives
            // two bytes that only together decode to "ü".
            bytes.append(char(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            bytes.append(' ');
        } else {
            bytes.append(c);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Naming the type QString forces the conversion here; with auto it would be deferred and
    // hasError() would be asked too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QList<QPair<QString, QString>>> decodeForm(const QByteArray &body) {
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray &part : body.split('&')) {
        const qsizetype eq = part.indexOf('=');
        // Splitting before decoding keeps an encoded "%26" or "%3D" inside its field. "a=b=c"
        // gives "a" and "b=c"; "a" alone gets an empty value.
        const auto name = percentDecode(eq < 0 ? part : part.left(eq), true);
        const auto value = percentDecode(eq < 0 ? QByteArray() : part.mid(eq + 1), true);
        if (!name || !value)
            return std::nullopt;
        fields.append({*name, *value});
    }
    return fields;
}

std::optional<QString> formValue(const QList<QPair<QString, QString>> &form, const QString &name) {
    for (const auto &[key, value] : form) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QByteArray mediaType(const QByteArray &contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

std::optional<QPair<QString, QString>> basicCredentials(const QByteArray &authorization) {
    if (!schemeIs(authorization, "Basic"))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(authorization.mid(6).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const qsizetype colon = decoded.decoded.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(decoded.decoded);
    if (decoder.hasError())
        return std::nullopt;
    // Searched again because byte and character positions differ: in "ü:x" the colon is byte 2 but
    // character 1. Later colons stay in the password.
    const qsizetype textColon = text.indexOf(u':');
    return QPair<QString, QString>(text.left(textColon), text.mid(textColon + 1));
}

std::optional<QByteArray> bearerToken(const QByteArray &authorization) {
    // A bare scheme gives an empty token, which callers can tell from nullopt for an absent or
    // different scheme.
    if (authorization.compare("Bearer", Qt::CaseInsensitive) == 0)
        return QByteArray();
    if (!schemeIs(authorization, "Bearer"))
        return std::nullopt;
    return authorization.mid(7);
}

} // namespace tallivo::demo
