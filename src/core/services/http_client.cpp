#include "http_client.h"

#include "../entities/failure.h"
#include "logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringDecoder>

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

} // namespace

QString HttpResponse::text() const {
    const QByteArray charset = charsetOf(headers.value("content-type"));
    if (!charset.isEmpty()) {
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

struct HttpClient::Private {
    QNetworkAccessManager manager;
    QSslConfiguration ssl;
};

HttpClient::HttpClient(QList<QSslCertificate> extraCaCertificates, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->ssl = QSslConfiguration::defaultConfiguration();
    if (!extraCaCertificates.isEmpty()) {
        // Adding certificates switches off the on-demand loading of the system's roots, so they
        // are listed explicitly to keep trusting them. Reading them takes a noticeable moment,
        // so it is done once per process.
        static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
        d->ssl.setCaCertificates(systemRoots + extraCaCertificates);
    }
}

HttpClient::~HttpClient() = default;

QNetworkAccessManager *HttpClient::networkAccessManager() const {
    return &d->manager;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(maximumRedirects);
    networkRequest.setTransferTimeout(0);
    networkRequest.setSslConfiguration(d->ssl);
    for (const auto &[name, value] : std::as_const(request.headers)) {
        if (request.body && name.compare("content-type", Qt::CaseInsensitive) == 0) {
            networkRequest.setRawHeader(name, value + "; charset=utf-8");
        } else {
            networkRequest.setRawHeader(name, value);
        }
    }

    const QByteArray method = request.method;
    const QString path = request.url.path(QUrl::FullyEncoded);
    QPointer<QNetworkReply> reply =
        request.body ? d->manager.sendCustomRequest(networkRequest, method, *request.body)
                     : d->manager.sendCustomRequest(networkRequest, method);
    // From here on nothing of this object is touched: the reply is all the call needs.
    co_await reply.get();
    if (!reply) {
        throw TransportFailure(QStringLiteral("The request was abandoned"));
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && !isHttpStatusError(error))) {
        qCWarning(lcHttp).noquote() << method << path << "failed:" << error;
        throw TransportFailure(reply->errorString());
    }

    HttpResponse response;
    response.statusCode = status.toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        QByteArray joined = value;
        // Qt joins repeated headers before handing them out: Set-Cookie with a line break, all
        // others with ", ".
        if (name.compare("set-cookie", Qt::CaseInsensitive) == 0) {
            joined.replace('\n', ',');
        }
        response.headers.insert(name.toLower(), joined);
    }
    response.body = reply->readAll();
    qCDebug(lcHttp).noquote() << method << path << response.statusCode;
    co_return response;
}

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
