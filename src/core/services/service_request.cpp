#include "service_request.h"

#include "json/json_text.h"

namespace tallivo {

QUrl endpointUrl(const QString &baseUrl, const QString &path) {
    const QString text = baseUrl + path;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        throw InvalidRequestFailure(QStringLiteral("Invalid URL: %1").arg(url.errorString()));
    }
    // The network stack resolves "." and ".." segments (also percent-encoded ones, which QUrl
    // decodes) before sending, so an identifier made of dots would send the request to another
    // endpoint. Qt's normalisation is no test for them: it also drops ".b" and its like, which
    // HttpClient sends as they are.
    const QString sentPath = url.path(QUrl::FullyEncoded);
    for (const QStringView segment : QStringView(sentPath).split(u'/')) {
        if (segment == u"." || segment == u"..") {
            throw InvalidRequestFailure(QStringLiteral("The address has \".\" or \"..\" segments"));
        }
    }
    return url;
}

HttpRequest bearerRequest(QByteArray method, QUrl url, QByteArray contentType,
                          const QString &accessToken, std::optional<OrderedJson> body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = {{"Content-Type", std::move(contentType)},
                       {"authorization", "Bearer " + accessToken.toUtf8()}};
    if (body) {
        const std::string text = body->dump(-1, ' ', false, Json::error_handler_t::replace);
        request.body = QByteArray(text.data(), qsizetype(text.size()));
    }
    return request;
}

Json readJsonBody(const HttpResponse &response, const char *keepOnly) {
    return parseJsonText(response.text().toUtf8(), keepOnly);
}

} // namespace tallivo
