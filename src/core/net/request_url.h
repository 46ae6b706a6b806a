#pragma once

#include <QString>
#include <QUrl>

namespace tallivo {

// Qt's HTTP layer writes the request target with QUrl::NormalizePathSegments: it resolves "." and
// ".." segments and drops one slash of a leading "//". The target must leave as the URL holds it,
// so a leading "//" gets one slash more for Qt to drop, and a segment that begins with "." a
// detour that Qt resolves away; what Qt would change otherwise throws InvalidRequestFailure.
QUrl wireUrl(const QUrl &url);

// Where a server is reached: the client keeps per origin which trust it needs, and follows
// redirects only within it.
QString originOf(const QUrl &url);

} // namespace tallivo
