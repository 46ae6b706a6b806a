#include "service_request.h"

#include <QCoroFuture>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <exception>
#include <memory>

namespace tallivo {

namespace {

template <typename Record>
QList<Record> readListing(const HttpResponse &response,
                          QList<Record> (*decode)(ListingFeed &, ListingEncoding,
                                                  const QString &)) {
    const QByteArray charset = response.charset();
    if (const std::optional<ListingEncoding> encoding = listingEncodingOf(charset)) {
        WholeBody body(response.body);
        return decode(body, *encoding, notTextFailure(charset));
    }
    const QByteArray text = response.text().toUtf8();
    WholeBody body(text);
    return decode(body, ListingEncoding::utf8, {});
}

// Below this the freed memory of a decode is small enough to leave to the allocator.
constexpr qsizetype trimAfterBodyBytes = 4 * 1024 * 1024;

template <typename Record>
QCoro::Task<QList<Record>> readListingOnWorker(HttpResponse response,
                                               QList<Record> (*read)(const HttpResponse &)) {
    // Shared with the worker, so that neither side depends on the other still being there.
    struct Job {
        HttpResponse response;
        QList<Record> records;
        std::exception_ptr failure;
        QPromise<void> done;
    };
    auto job = std::make_shared<Job>();
    job->response = std::move(response);
    const QFuture<void> done = job->done.future();
    QThreadPool::globalInstance()->start([job, read] {
        job->done.start();
        const qsizetype bodyBytes = job->response.body.size();
        try {
            job->records = read(job->response);
        } catch (...) {
            job->failure = std::current_exception();
        }
        job->response = HttpResponse();
#ifdef __GLIBC__
        // The reader's transient memory and the body were freed in this thread's arena, which glibc
        // keeps for later allocations that a window never makes; give those pages back.
        if (bodyBytes >= trimAfterBodyBytes) {
            malloc_trim(0);
        }
#else
        Q_UNUSED(bodyBytes);
#endif
        job->done.finish();
    });
    co_await done;
    if (job->failure) {
        std::rethrow_exception(job->failure);
    }
    co_return std::move(job->records);
}

} // namespace

std::optional<ListingEncoding> listingEncodingOf(const QByteArray &charset) {
    const std::optional<QStringConverter::Encoding> encoding =
        charset.isEmpty() ? QStringConverter::Latin1
                          : QStringConverter::encodingForName(charset.constData());
    if (encoding == QStringConverter::Latin1)
        return ListingEncoding::latin1;
    if (encoding == QStringConverter::Utf8)
        return ListingEncoding::utf8;
    return std::nullopt;
}

QString notTextFailure(const QByteArray &charset) {
    return QStringLiteral("The body is not valid %1 text").arg(QString::fromLatin1(charset));
}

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

QList<Guest> readGuestListing(const HttpResponse &response) {
    return readListing(response, &decodeGuestItems);
}

QList<Event> readEventListing(const HttpResponse &response) {
    return readListing(response, &decodeEventItems);
}

QCoro::Task<QList<Guest>> readGuestListingOnWorker(HttpResponse response) {
    return readListingOnWorker(std::move(response), &readGuestListing);
}

QCoro::Task<QList<Event>> readEventListingOnWorker(HttpResponse response) {
    return readListingOnWorker(std::move(response), &readEventListing);
}

} // namespace tallivo
