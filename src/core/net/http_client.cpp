#include "net/http_client.h"

#include "entities/failure.h"
#include "net/request_url.h"
#include "net/send_once_body.h"
#include "net/tls_trust.h"
#include "services/logging.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>

#include <memory>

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

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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

HttpClient::HttpClient(QList<QSslCertificate> extraCaCertificates, QObject *parent)
    : QObject(parent)
    , m_trust(std::make_unique<TlsTrust>(std::move(extraCaCertificates), nullptr)) {}

HttpClient::HttpClient(std::function<QList<QSslCertificate>()> extraCaLoader, QObject *parent)
    : QObject(parent)
    , m_trust(std::make_unique<TlsTrust>(QList<QSslCertificate>(), std::move(extraCaLoader))) {}

HttpClient::~HttpClient() = default;

QNetworkAccessManager *HttpClient::networkAccessManager() const {
    return m_trust->networkAccessManager();
}

void HttpClient::setSystemRootsSource(std::function<QList<QSslCertificate>()> source) {
    m_trust->setSystemRootsSource(std::move(source));
}

void HttpClient::prepareInBackground() {
    m_trust->prepareInBackground();
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    return send(std::move(request), nullptr);
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, std::shared_ptr<BodySink> sink) {
    QPointer<HttpClient> self(this);
    for (int redirects = 0;; ++redirects) {
        HttpResponse response = co_await m_trust->send(request, sink, &exchange);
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

} // namespace tallivo
