#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tallivo {

// The form encoding of the token endpoint: UTF-8 percent-encoding with "+" for a space.
QByteArray encodeForm(const QList<QPair<QString, QString>> &fields);
// An identifier as one path segment: everything outside RFC 3986's unreserved set percent-encoded.
QString encodePathSegment(const QString &segment);

} // namespace tallivo
