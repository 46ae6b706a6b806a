#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace tallivo {

struct HttpResponse {
    int statusCode = 0;
    // Lower-case header names; repeated headers joined with ",".
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;

    // The body decoded by the charset of the Content-Type (ISO-8859-1 when none or unknown).
    // Throws FormatFailure when the bytes are not valid in that encoding.
    QString text() const;
    // The charset parameter of the Content-Type, unquoted; empty when there is none.
    QByteArray charset() const;
};

struct HttpRequest {
    QByteArray method; // "GET", "POST"
    QUrl url;
    // Sent in this order. Where there is a body, "; charset=utf-8" is added to Content-Type.
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
};

} // namespace tallivo
