#include "auth_token.h"

#include "failure.h"
#include "json/json_reader.h"

#include <QtNumeric>

#include <limits>

namespace tallivo {

namespace {

// Milliseconds since the epoch fill a qint64; local time needs a day's room on either side for
// its offset from UTC, or the date-time is invalid (and a session with it judged over at once).
constexpr qint64 dayMs = 24 * 3600 * 1000;
constexpr qint64 latestMs = std::numeric_limits<qint64>::max() - dayMs;
constexpr qint64 earliestMs = std::numeric_limits<qint64>::min() + dayMs;

QDateTime expiryAfter(const QDateTime &now, qint64 seconds) {
    qint64 lifetimeMs = 0;
    qint64 expiryMs = 0;
    const bool overflows = qMulOverflow(seconds, qint64(1000), &lifetimeMs) ||
                           qAddOverflow(now.toMSecsSinceEpoch(), lifetimeMs, &expiryMs);
    if ((overflows && seconds > 0) || (!overflows && expiryMs > latestMs))
        return AuthToken::latestExpirationDate();
    if (overflows || expiryMs < earliestMs)
        return AuthToken::earliestExpirationDate();
    return now.addSecs(seconds);
}

QString requiredText(const JsonReader &reader, std::string_view key) {
    std::optional<QString> text = reader.text(key);
    if (!text)
        throw TypeError(QStringLiteral("token response.") +
                        QString::fromUtf8(key.data(), qsizetype(key.size())) +
                        QStringLiteral(": expected text, got nothing"));
    return std::move(*text);
}

// Error descriptions name keys and kinds only, never values: this body holds the secrets.
AuthToken fromAnswer(const Json &body, const QDateTime &now, const QString *keptRefreshToken) {
    const JsonReader reader(body, "token response");
    AuthToken token;
    token.expiresIn = reader.integer("expires_in").value_or(-1);
    token.accessToken = requiredText(reader, "access_token");
    if (keptRefreshToken)
        token.refreshToken = reader.text("refresh_token").value_or(*keptRefreshToken);
    else
        token.refreshToken = requiredText(reader, "refresh_token");
    token.expirationDate = expiryAfter(now, token.expiresIn);
    return token;
}

} // namespace

QDateTime AuthToken::latestExpirationDate() {
    return QDateTime::fromMSecsSinceEpoch(latestMs);
}

QDateTime AuthToken::earliestExpirationDate() {
    return QDateTime::fromMSecsSinceEpoch(earliestMs);
}

AuthToken AuthToken::fromTokenResponse(const Json &body, const QDateTime &now) {
    return fromAnswer(body, now, nullptr);
}

AuthToken AuthToken::fromRefreshResponse(const Json &body, const QDateTime &now,
                                         const QString &currentRefreshToken) {
    return fromAnswer(body, now, &currentRefreshToken);
}

} // namespace tallivo
