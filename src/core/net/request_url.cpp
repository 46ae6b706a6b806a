#include "net/request_url.h"

#include "entities/failure.h"

#include <QList>
#include <QStringView>

namespace tallivo {

namespace {

// Qt 6.4 also drops a segment of "." and one character more (".b", ".-", ".ü") that another
// segment follows. Such a segment followed by "_/.." comes through: Qt resolves the two added ones
// away. Which segments count as two characters depends on how Qt decodes them, so the detour is
// taken after every segment that begins with "." but is no dot segment.
QString keepDotPrefixedSegments(const QString &path) {
    const QList<QStringView> segments = QStringView(path).split(u'/');
    QString kept;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QStringView segment = segments[i];
        if (i > 0)
            kept += u'/';
        kept += segment;
        if (i + 1 < segments.size() && segment.startsWith(u'.') && segment != u"." &&
            segment != u"..")
            kept += u"/_/..";
    }
    return kept;
}

} // namespace

QUrl wireUrl(const QUrl &url) {
    constexpr auto targetOnly = QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveUserInfo |
                                QUrl::RemoveFragment | QUrl::FullyEncoded;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        return url;
    QUrl adjusted = url;
    if (path.startsWith(QLatin1String("//")))
        adjusted.setPath(QLatin1Char('/') + path, QUrl::TolerantMode);
    const auto sentAsGiven = [&] {
        return adjusted.toEncoded(targetOnly | QUrl::NormalizePathSegments) ==
               url.toEncoded(targetOnly);
    };
    if (!sentAsGiven())
        adjusted.setPath(keepDotPrefixedSegments(adjusted.path(QUrl::FullyEncoded)),
                         QUrl::TolerantMode);
    if (!sentAsGiven()) {
        throw InvalidRequestFailure(
            QStringLiteral("The address has \".\" or \"..\" segments that would not be sent "
                           "unchanged"));
    }
    return adjusted;
}

QString originOf(const QUrl &url) {
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

} // namespace tallivo
