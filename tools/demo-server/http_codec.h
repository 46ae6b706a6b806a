#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tallivo::demo {

// Percent-decodes one path segment or form component into UTF-8 text. With plusIsSpace, "+" is a
// blank (form bodies); in paths it stays a plus. Empty when the bytes are no valid UTF-8 or a
// "%" is not followed by two hex digits.
std::optional<QString> percentDecode(const QByteArray &encoded, bool plusIsSpace);

// application/x-www-form-urlencoded fields in their order; empty when a field does not decode.
std::optional<QList<QPair<QString, QString>>> decodeForm(const QByteArray &body);

// The value of the first field called name, if any.
std::optional<QString> formValue(const QList<QPair<QString, QString>> &form, const QString &name);

// The media type of a Content-Type value, lower case, without parameters.
QByteArray mediaType(const QByteArray &contentType);

// user and password of a "Basic ..." authorization value.
std::optional<QPair<QString, QString>> basicCredentials(const QByteArray &authorization);

// The token of a "Bearer ..." authorization value (possibly empty).
std::optional<QByteArray> bearerToken(const QByteArray &authorization);

} // namespace tallivo::demo
