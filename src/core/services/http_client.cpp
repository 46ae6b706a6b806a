#include "http_client.h"

#include "../entities/failure.h"
#include "logging.h"

#include <QCoreApplication>
#include <QFuture>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>

#include <cstring>
#include <memory>
#include <optional>

#include <QCoroFuture>
#include <QCoroNetworkReply>

namespace tallivo {

namespace {

constexpr int maximumRedirects = 5;

// QNetworkReply reports 4xx and 5xx answers as errors too; those are answers like any other.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = error;
    return (code >= QNetworkReply::ContentAccessDenied &&
            code <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= QNetworkReply::InternalServerError &&
            code <= QNetworkReply::UnknownServerError);
}

// The body of every request, a GET's empty one included, as Qt's HTTP layer reads it. When a
// connection closes before the answer, Qt rewinds the body and sends the request again, up to three
// times; this device refuses that rewind, so the request fails with ContentReSendError instead of
// leaving the program a second time. A GET has no body that Qt could rewind, so it gets an empty
// one (which adds "Content-Length: 0"). Redirects are followed by the client itself, each as a new
// request with a body of its own, so no rewind is ever needed.
class SendOnceBody final : public QIODevice {
public:
    explicit SendOnceBody(QByteArray data)
        : m_data(std::move(data)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_data.size() - m_offset + QIODevice::bytesAvailable();
    }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 count = qMin(maxSize, qint64(m_data.size() - m_offset));
        if (count <= 0)
            return -1;
        std::memcpy(data, m_data.constData() + m_offset, size_t(count));
        m_offset += count;
        // Qt's network thread asks this thread for the body and waits for it. Once Qt has handed
        // it over (after this read returns), the core is offered, as when the request was started
        // (see exchange), so that the body leaves before this thread goes on drawing.
        QMetaObject::invokeMethod(
            this, [] { QThread::yieldCurrentThread(); }, Qt::QueuedConnection);
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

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

// Qt's HTTP layer writes the request target with QUrl::NormalizePathSegments: it resolves "." and
// ".." segments and drops one slash of a leading "//". The target must leave as the URL holds it,
// so a leading "//" gets one slash more for Qt to drop, and a segment that begins with "." the
// detour above; what Qt would change otherwise is refused.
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

// What the reply went through before it failed. A TLS connection that was opened for it but never
// finished its handshake carried nothing of the request.
struct Progress {
    bool connecting = false;
    bool encrypted = false;
};

[[noreturn]] void throwFailure(QNetworkReply::NetworkError error, const QString &detail,
                               bool nothingSent) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        throw TlsFailure(detail);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        throw TransportFailure(detail);
    default:
        if (nothingSent)
            throw TransportFailure(detail);
        throw AnswerLostFailure(detail);
    }
}

QByteArray charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        return value.trimmed();
    }
    return {};
}

// Qt's UTF-16 and UTF-32 decoders let lone surrogates, values beyond U+10FFFF and a trailing
// partial code unit pass without reporting an error, and read a text without byte order mark in
// the machine's byte order. These encodings are decoded here: strictly, and without a mark as
// big-endian (RFC 2781). A mark in the named order is dropped, as Qt's decoders do.
bool isWideEncoding(QStringConverter::Encoding encoding) {
    using E = QStringConverter::Encoding;
    return encoding == E::Utf16 || encoding == E::Utf16LE || encoding == E::Utf16BE ||
           encoding == E::Utf32 || encoding == E::Utf32LE || encoding == E::Utf32BE;
}

std::optional<QString> decodeWide(QStringConverter::Encoding encoding, const QByteArray &bytes) {
    using E = QStringConverter::Encoding;
    const bool utf32 = encoding == E::Utf32 || encoding == E::Utf32LE || encoding == E::Utf32BE;
    const qsizetype unit = utf32 ? 4 : 2;
    bool little = encoding == E::Utf16LE || encoding == E::Utf32LE;
    const auto read = [&](qsizetype at) {
        char32_t value = 0;
        for (qsizetype i = 0; i < unit; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[at + (little ? unit - 1 - i : i)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    qsizetype at = 0;
    if (bytes.size() >= unit) {
        if (encoding == E::Utf16 || encoding == E::Utf32) {
            little = false;
            if (read(0) == 0xFEFF) {
                at = unit;
            } else {
                little = true;
                if (read(0) == 0xFEFF)
                    at = unit;
                else
                    little = false;
            }
        } else if (read(0) == 0xFEFF) {
            at = unit;
        }
    }
    if ((bytes.size() - at) % unit != 0)
        return std::nullopt;
    QString text;
    text.reserve((bytes.size() - at) / unit);
    for (; at < bytes.size(); at += unit) {
        const char32_t value = read(at);
        if (utf32) {
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                return std::nullopt;
            text.append(QChar::fromUcs4(value));
        } else if (QChar::isHighSurrogate(value)) {
            if (at + unit >= bytes.size() || !QChar::isLowSurrogate(read(at + unit)))
                return std::nullopt;
            text.append(QChar(char16_t(value)));
            at += unit;
            text.append(QChar(char16_t(read(at))));
        } else if (QChar::isLowSurrogate(value)) {
            return std::nullopt;
        } else {
            text.append(QChar(char16_t(value)));
        }
    }
    return text;
}

bool isFormUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

void appendFormComponent(QByteArray &out, const QString &text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        if (isFormUnreserved(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xF]);
        }
    }
}

// Systems list their roots both one per file and in one bundle; every copy would be kept parsed
// for as long as the program runs.
QList<QSslCertificate> withoutRepeats(const QList<QSslCertificate> &certificates) {
    QList<QSslCertificate> unique;
    QSet<QSslCertificate> seen;
    unique.reserve(certificates.size());
    for (const QSslCertificate &certificate : certificates) {
        if (!seen.contains(certificate)) {
            seen.insert(certificate);
            unique.append(certificate);
        }
    }
    return unique;
}

// Runs load on a worker; the worker holds nothing but the promise, so that whoever waits for the
// result may go away at any time.
QFuture<QList<QSslCertificate>> loadOnWorker(std::function<QList<QSslCertificate>()> load) {
    auto promise = std::make_shared<QPromise<QList<QSslCertificate>>>();
    promise->start();
    QFuture<QList<QSslCertificate>> future = promise->future();
    QThreadPool::globalInstance()->start([promise, load = std::move(load)] {
        QList<QSslCertificate> certificates;
        try {
            certificates = load();
        } catch (const std::exception &error) {
            qCWarning(lcHttp) << "CA certificates not read:" << error.what();
        }
        promise->addResult(certificates);
        promise->finish();
    });
    return future;
}

// Listing certificates switches off the on-demand lookup of the system's roots, so that trusting
// them beside extra CAs means reading and keeping all of them. That is done once per process, on
// a worker, and only when a server that the extra CAs do not vouch for is met.
QFuture<QList<QSslCertificate>> systemRoots() {
    static const QFuture<QList<QSslCertificate>> roots =
        loadOnWorker([] { return withoutRepeats(QSslConfiguration::systemCaCertificates()); });
    return roots;
}

// Where a server is reached: the client keeps per origin which trust it needs.
QString originOf(const QUrl &url) {
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// Loads the TLS backend (a plugin, the TLS libraries and their initialisation) on a worker, once
// per process, so that the first request does not wait for it on the GUI thread.
void loadTlsBackendInBackground() {
    static const bool started = [] {
        QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
        return true;
    }();
    Q_UNUSED(started);
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &manager, const QSslConfiguration &ssl,
                                   HttpRequest request, std::shared_ptr<BodySink> sink);

} // namespace

QByteArray HttpResponse::charset() const {
    return charsetOf(headers.value("content-type"));
}

QString HttpResponse::text() const {
    const QByteArray charset = this->charset();
    if (!charset.isEmpty()) {
        const auto encoding = QStringConverter::encodingForName(charset.constData());
        if (encoding && isWideEncoding(*encoding)) {
            std::optional<QString> decoded = decodeWide(*encoding, body);
            if (!decoded) {
                throw FormatFailure(QStringLiteral("The body is not valid %1 text")
                                        .arg(QString::fromLatin1(charset)));
            }
            return std::move(*decoded);
        }
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            QString decoded = decoder.decode(body);
            if (decoder.hasError()) {
                throw FormatFailure(QStringLiteral("The body is not valid %1 text")
                                        .arg(QString::fromLatin1(charset)));
            }
            return decoded;
        }
    }
    return QString::fromLatin1(body);
}

// Where extra CAs are configured, a server is first met trusting them alone: listing any CA stops
// the TLS library from looking the system's roots up on demand, and reading all of those roots
// costs time and more than a megabyte for as long as the program runs. A server that the extra
// CAs do not vouch for fails that handshake before anything of the request is sent; its origin
// then moves to the extra CAs plus the system's roots, which are read once, and the request goes
// out there. Every connection verifies in full, and what is trusted is the union of the two.
struct HttpClient::Private {
    QNetworkAccessManager manager;
    QList<QSslCertificate> extraCaCertificates;
    std::function<QList<QSslCertificate>()> extraCaLoader;
    std::optional<QFuture<QList<QSslCertificate>>> loadedExtraCaCertificates;
    std::function<QList<QSslCertificate>()> systemRootsSource;
    std::optional<QFuture<QList<QSslCertificate>>> loadedOwnRoots;
    // Made for the first request, as a TLS configuration loads the TLS backend, which the window
    // does not need to come up: the extra CAs alone (extraCaCertificates holds them by then), or
    // the system's roots where there are none.
    std::optional<QSslConfiguration> ssl;
    // The extra CAs plus the system's roots, made when the first origin needs them. Used on a
    // manager of its own: a manager keeps one TLS set-up per origin, that of its first request.
    std::optional<QSslConfiguration> sslWithSystemRoots;
    std::unique_ptr<QNetworkAccessManager> managerWithSystemRoots;
    QSet<QString> originsNeedingSystemRoots;

    QFuture<QList<QSslCertificate>> loadExtraCaCertificates() {
        if (!loadedExtraCaCertificates)
            loadedExtraCaCertificates = loadOnWorker(extraCaLoader);
        return *loadedExtraCaCertificates;
    }

    QFuture<QList<QSslCertificate>> roots() {
        if (!systemRootsSource)
            return systemRoots();
        if (!loadedOwnRoots)
            loadedOwnRoots = loadOnWorker(systemRootsSource);
        return *loadedOwnRoots;
    }
};

HttpClient::HttpClient(QList<QSslCertificate> extraCaCertificates, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->extraCaCertificates = std::move(extraCaCertificates);
}

HttpClient::HttpClient(std::function<QList<QSslCertificate>()> extraCaLoader, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->extraCaLoader = std::move(extraCaLoader);
}

HttpClient::~HttpClient() = default;

QNetworkAccessManager *HttpClient::networkAccessManager() const {
    return &d->manager;
}

void HttpClient::setSystemRootsSource(std::function<QList<QSslCertificate>()> source) {
    d->systemRootsSource = std::move(source);
}

void HttpClient::prepareInBackground() {
    if (d->ssl)
        return;
    loadTlsBackendInBackground();
    if (d->extraCaLoader)
        d->loadExtraCaCertificates();
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    return send(std::move(request), nullptr);
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, std::shared_ptr<BodySink> sink) {
    QPointer<HttpClient> self(this);
    if (!d->ssl) {
        QList<QSslCertificate> extra = d->extraCaCertificates;
        if (d->extraCaLoader) {
            extra += co_await d->loadExtraCaCertificates();
            if (!self)
                throw TransportFailure(QStringLiteral("The request was abandoned"));
        }
        // Another request may have made the configuration while this one waited.
        if (!d->ssl) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            if (!extra.isEmpty()) {
                ssl.setCaCertificates(extra);
                d->extraCaCertificates = extra;
            }
            d->ssl = std::move(ssl);
        }
    }
    for (int redirects = 0;; ++redirects) {
        const QString origin = originOf(request.url);
        const bool extraCaOnly = !d->extraCaCertificates.isEmpty();
        bool withSystemRoots = extraCaOnly && d->originsNeedingSystemRoots.contains(origin);
        bool refused = false;
        HttpResponse response;
        if (!withSystemRoots) {
            try {
                response = co_await exchange(d->manager, *d->ssl, request, sink);
            } catch (const TlsFailure &) {
                // Nothing was sent: the same request may go out once more.
                if (!self || !extraCaOnly)
                    throw;
                refused = true;
            }
            if (refused) {
                qCDebug(lcHttp).noquote()
                    << "Not vouched for by the extra CAs; trying the system's roots as well";
                d->originsNeedingSystemRoots.insert(origin);
                withSystemRoots = true;
            }
        }
        if (withSystemRoots) {
            if (!d->sslWithSystemRoots) {
                const QList<QSslCertificate> roots = co_await d->roots();
                if (!self)
                    throw TransportFailure(QStringLiteral("The request was abandoned"));
                if (!d->sslWithSystemRoots) {
                    QSslConfiguration ssl = *d->ssl;
                    ssl.setCaCertificates(roots + d->extraCaCertificates);
                    d->sslWithSystemRoots = std::move(ssl);
                    d->managerWithSystemRoots = std::make_unique<QNetworkAccessManager>();
                }
            }
            response = co_await exchange(*d->managerWithSystemRoots, *d->sslWithSystemRoots,
                                         request, sink);
        }
        const QByteArray location = response.headers.value("location");
        if (!isRedirect(response.statusCode) || location.isEmpty())
            co_return response;
        if (redirects == maximumRedirects) {
            throw RedirectFailure(
                RedirectFailure::Kind::tooMany,
                QStringLiteral("More than %1 redirects in a row").arg(maximumRedirects));
        }
        if (!self)
            throw TransportFailure(QStringLiteral("The request was abandoned"));
        const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
        const QString scheme = target.scheme();
        // Never from https to anything less safe.
        if (!target.isValid() ||
            (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
            (request.url.scheme() == QLatin1String("https") && scheme != QLatin1String("https"))) {
            throw RedirectFailure(RedirectFailure::Kind::otherOrigin,
                                  QStringLiteral("Redirect to a less safe address refused"));
        }
        // What a request carries (a bearer token, the client's credentials, a password in the
        // body) is meant for the origin it was addressed to; a redirect cannot hand it on.
        if (originOf(target) != originOf(request.url)) {
            throw RedirectFailure(RedirectFailure::Kind::otherOrigin,
                                  QStringLiteral("Redirect to another origin refused"));
        }
        qCDebug(lcHttp).noquote() << request.method << request.url.path(QUrl::FullyEncoded)
                                  << "redirected with" << response.statusCode;
        // 303, and 301/302 after anything but GET or HEAD, continue as a GET without a body, as
        // browsers do; 307 and 308 repeat the method and the body.
        if (response.statusCode == 303 ||
            ((response.statusCode == 301 || response.statusCode == 302) &&
             request.method != "GET" && request.method != "HEAD")) {
            if (request.method != "HEAD")
                request.method = "GET";
            request.body.reset();
        }
        request.url = target;
    }
}

namespace {

// The status and headers of an answer.
HttpResponse headOf(const QNetworkReply &reply) {
    HttpResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        QByteArray joined = value;
        // Qt joins repeated headers before handing them out: Set-Cookie with a line break, all
        // others with ", ".
        if (name.compare("set-cookie", Qt::CaseInsensitive) == 0) {
            joined.replace('\n', ',');
        }
        response.headers.insert(name.toLower(), joined);
    }
    return response;
}

// Whether an answer's body goes to the sink; decided once, at its first bytes or at its end.
struct Streaming {
    std::shared_ptr<BodySink> sink;
    enum { undecided, taken, left } state = undecided;

    bool takes(const QNetworkReply &reply) {
        if (state == undecided) {
            const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A redirect is followed: its body is no answer.
            if (!status.isValid() || (isRedirect(status.toInt()) && reply.hasRawHeader("location")))
                state = left;
            else
                state = sink->accept(headOf(reply)) ? taken : left;
        }
        return state == taken;
    }
};

// One request and its answer. Touches manager and ssl only before it first waits.
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &manager, const QSslConfiguration &ssl,
                                   HttpRequest request, std::shared_ptr<BodySink> sink) {
    const bool secure = request.url.scheme() == QLatin1String("https");
    QNetworkRequest networkRequest(wireUrl(request.url));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setTransferTimeout(0);
    networkRequest.setSslConfiguration(ssl);
    // Read straight from the body device: a buffered copy would be rewound and resent by Qt.
    networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    for (const auto &[name, value] : std::as_const(request.headers)) {
        if (request.body && name.compare("content-type", Qt::CaseInsensitive) == 0) {
            networkRequest.setRawHeader(name, value + "; charset=utf-8");
        } else {
            networkRequest.setRawHeader(name, value);
        }
    }
    // Where Qt puts it for a body in memory: after the request's own headers.
    const QByteArray body = request.body.value_or(QByteArray());
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    const QByteArray method = request.method;
    const QString path = request.url.path(QUrl::FullyEncoded);
    auto *device = new SendOnceBody(body);
    QPointer<QNetworkReply> reply = manager.sendCustomRequest(networkRequest, method, device);
    device->setParent(reply);
    // Qt starts a reply with a body device from the event loop: only then is the request handed
    // to its network thread. Started here, the request is handed over at once. Where the network
    // thread shares a core with this one (a single core, a busy device, a scheduler that keeps a
    // process's threads together), it would still send only once this thread has drawn the frame
    // that the caller's state change asks for; offering the core once lets the request leave
    // first, and the server works while the frame is drawn. With a core to spare the offer returns
    // at once.
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    QThread::yieldCurrentThread();
    auto progress = std::make_shared<Progress>();
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply,
                     [progress] { progress->connecting = true; });
    QObject::connect(reply, &QNetworkReply::encrypted, reply,
                     [progress] { progress->encrypted = true; });
    std::shared_ptr<Streaming> streaming;
    if (sink) {
        streaming = std::make_shared<Streaming>(Streaming{std::move(sink)});
        QNetworkReply *source = reply.get();
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [streaming, source] {
            if (source->error() == QNetworkReply::NoError || isHttpStatusError(source->error())) {
                if (streaming->takes(*source))
                    streaming->sink->write(source->readAll());
            }
        });
        QObject::connect(reply, &QObject::destroyed, [streaming] {
            if (streaming->state == Streaming::taken)
                streaming->sink->abandon();
        });
    }
    // From here on nothing of this object is touched: the reply is all the call needs.
    co_await reply.get();
    if (!reply) {
        throw AnswerLostFailure(QStringLiteral("The request was abandoned"));
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QNetworkReply::NetworkError error = reply->error();
    // On a 307 or 308 Qt's HTTP layer rewinds the body to follow the redirect itself, whatever the
    // redirect policy; the refused rewind is reported as an error, but the answer is complete.
    if (error == QNetworkReply::ContentReSendError &&
        (status.toInt() == 307 || status.toInt() == 308) && reply->hasRawHeader("location")) {
        error = QNetworkReply::NoError;
    }
    if (!status.isValid() || (error != QNetworkReply::NoError && !isHttpStatusError(error)) ||
        error == QNetworkReply::ContentReSendError) {
        qCWarning(lcHttp).noquote() << method << path << "failed:" << error;
        const QString detail = error == QNetworkReply::ContentReSendError
                                   ? QStringLiteral("The connection closed before the answer")
                                   : reply->errorString();
        // Qt asks to send the body again only after a connection that carried the request
        // closed; the new connection it opened for that says nothing about the first one.
        const bool nothingSent = error != QNetworkReply::ContentReSendError && secure &&
                                 progress->connecting && !progress->encrypted;
        throwFailure(error, detail, nothingSent);
    }

    HttpResponse response = headOf(*reply);
    if (streaming && streaming->takes(*reply)) {
        if (QByteArray rest = reply->readAll(); !rest.isEmpty())
            streaming->sink->write(std::move(rest));
    } else {
        response.body = reply->readAll();
    }
    qCDebug(lcHttp).noquote() << method << path << response.statusCode;
    co_return response;
}

} // namespace

QByteArray encodeForm(const QList<QPair<QString, QString>> &fields) {
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty()) {
            out.append('&');
        }
        appendFormComponent(out, name);
        out.append('=');
        appendFormComponent(out, value);
    }
    return out;
}

QString encodePathSegment(const QString &segment) {
    // QUrl::toPercentEncoding keeps exactly ALPHA, DIGIT, "-", ".", "_" and "~".
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace tallivo
