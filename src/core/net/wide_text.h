#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace tallivo {

// Qt's UTF-16 and UTF-32 decoders let lone surrogates, values beyond U+10FFFF and a trailing
// partial code unit pass without reporting an error, and read a text without byte order mark in
// the machine's byte order. These encodings are decoded here: strictly, and without a mark as
// big-endian (RFC 2781). A mark in the named order is dropped, as Qt's decoders do.
bool isWideEncoding(QStringConverter::Encoding encoding);
// The text, or none where the bytes are not valid in the encoding.
std::optional<QString> decodeWide(QStringConverter::Encoding encoding, const QByteArray &bytes);

} // namespace tallivo
