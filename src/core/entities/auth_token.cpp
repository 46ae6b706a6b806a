#include "auth_token.h"

#include "failure.h"
#include "json_reader.h"

namespace tallivo {

namespace {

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
    token.expirationDate = now.addSecs(token.expiresIn);
    return token;
}

} // namespace

AuthToken AuthToken::fromTokenResponse(const Json &body, const QDateTime &now) {
    return fromAnswer(body, now, nullptr);
}

AuthToken AuthToken::fromRefreshResponse(const Json &body, const QDateTime &now,
                                         const QString &currentRefreshToken) {
    return fromAnswer(body, now, &currentRefreshToken);
}

} // namespace tallivo
