/*
 * Percent-encodes text under two sets of rules: form fields, where a space becomes "+" and "~" is
 * escaped, and URL path segments, where a space becomes %20 and "~" stays.
 */
#include "net/percent_encoding.h"

#include <QUrl>

namespace tallivo {

namespace {

bool isFormUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

void appendFormComponent(QByteArray &out, const QString &text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        if (isFormUnreserved(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // A plain char may be signed, and a negative value would index outside hex. Byte 0xC3
            // gives %C3.
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xF]);
        }
    }
}

} // namespace

QByteArray encodeForm(const QList<QPair<QString, QString>> &fields) {
    QByteArray out;
    for (const auto &[name, value] : fields) {
        // Each field adds at least its "=", so out is empty only before the first one, even when
        // names and values are empty.
        if (!out.isEmpty()) {
            out.append('&');
        }
        appendFormComponent(out, name);
        out.append('=');
        appendFormComponent(out, value);
    }
    return out;
}

QString encodePathSegment(const QString &segment) {
    // QUrl::toPercentEncoding keeps exactly ALPHA, DIGIT, "-", ".", "_" and "~".
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace tallivo
