#pragma once

#include "json/json.h"

#include <QDateTime>
#include <QString>

namespace tallivo {

// The session token; replaced as a whole, never changed in place.
struct AuthToken {
    QString accessToken;  // empty when there is none
    QString refreshToken; // empty when there is none
    qint64 expiresIn = -1;
    QDateTime expirationDate; // local time

    // From a successful password-grant answer. expires_in missing or null gives -1; the expiry is
    // now plus expiresIn seconds, within earliestExpirationDate() and latestExpirationDate().
    // Throws TypeError for a body that is not an object, a token text that is missing or not
    // text, or an expires_in that is not an integer.
    static AuthToken fromTokenResponse(const Json &body, const QDateTime &now);

    // From a successful refresh-grant answer, by the same rule, except that the server may leave
    // out the refresh token (RFC 6749, section 6): a missing or null refresh_token keeps
    // `currentRefreshToken`, the one the renewal was made with.
    static AuthToken fromRefreshResponse(const Json &body, const QDateTime &now,
                                         const QString &currentRefreshToken);

    // The latest and earliest expiry a token can hold: a lifetime that would end beyond them ends
    // there. Valid local date-times in every time zone, stored as milliseconds in a qint64.
    static QDateTime latestExpirationDate();
    static QDateTime earliestExpirationDate();

    bool operator==(const AuthToken &) const = default;
};

} // namespace tallivo
