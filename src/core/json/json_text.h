#pragma once

#include "json/json.h"

#include <QByteArrayView>

namespace tallivo {

// A whole text as one JSON value (RFC 8259). Every byte counts: a NUL byte, or anything else
// after the value but whitespace, makes the text no JSON, where the general parser would stop
// reading at a NUL. One UTF-8 byte order mark before the value is skipped, as that parser did.
//
// A number beyond a double's range is held as an infinity of its sign instead of failing the
// text: an answer may carry one where its value is never used. JsonReader refuses it under a key
// whose value a record keeps. Nothing recurses per level of nesting.
//
// With keepOnly, a top-level object keeps that member alone; the others are read but never
// built. Throws FormatFailure when the text is not JSON or not UTF-8.
Json parseJsonText(QByteArrayView utf8, const char *keepOnly = nullptr);

} // namespace tallivo
