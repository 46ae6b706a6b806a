#include "service_request.h"

namespace tallivo {

QUrl endpointUrl(const QString &baseUrl, const QString &path) {
    const QString text = baseUrl + path;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        throw InvalidRequestFailure(QStringLiteral("Invalid URL: %1").arg(url.errorString()));
    }
    // The network stack resolves "." and ".." segments (also percent-encoded ones) before sending,
    // so an identifier made of dots would send the request to another endpoint.
    if (url.adjusted(QUrl::NormalizePathSegments) != url) {
        throw InvalidRequestFailure(QStringLiteral("The address has \".\" or \"..\" segments"));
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

Json listingItems(const HttpResponse &response) {
    const QString text = response.text();
    Json document;
    try {
        document = Json::parse(text.toStdString());
    } catch (const Json::parse_error &) {
        throw FormatFailure(QStringLiteral("The answer is not JSON"));
    } catch (const Json::out_of_range &) {
        // The parser refuses a number beyond a double's range (1e400, a 400-digit integer).
        throw FormatFailure(QStringLiteral("The answer holds a number too large to be read"));
    } catch (const Json::exception &) {
        throw FormatFailure(QStringLiteral("The answer cannot be read as JSON"));
    }
    if (!document.is_object()) {
        throw TypeError(QStringLiteral("The answer is not an object"));
    }
    const auto items = document.find("items");
    if (items == document.end() || !items->is_array()) {
        throw TypeError(QStringLiteral("items: not a list"));
    }
    for (const Json &item : *items) {
        if (!item.is_object()) {
            throw TypeError(QStringLiteral("items: an element is not an object"));
        }
    }
    return std::move(*items);
}

} // namespace tallivo
