#pragma once

#include "net/body_sink.h"
#include "net/http_message.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSslCertificate>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace tallivo {

class TlsTrust;

// The process-wide HTTP client over one QNetworkAccessManager: TLS always verified (system CAs plus
// the configured extra CAs), at most 5 redirects and only within the request's origin, no
// time-out, nothing sent twice. The one repeat is internal: a server first met trusting the extra
// CAs alone, which they do not vouch for, is asked again with the system's roots as well; its
// refused handshake carried nothing.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QList<QSslCertificate> extraCaCertificates = {}, QObject *parent = nullptr);
    // The extra CAs come from the loader, run on a worker, so that parsing them loads no TLS
    // library before the window is up. A loader that throws leaves the system's roots alone
    // trusted; an empty one means no extra CA.
    explicit HttpClient(std::function<QList<QSslCertificate>()> extraCaLoader,
                        QObject *parent = nullptr);
    ~HttpClient() override;

    // Any status is a response. The request leaves the program at most once: Qt's own resending
    // after a connection closed early is refused. The URL's path and query go out unchanged;
    // where Qt would alter them (dot segments) nothing is sent and InvalidRequestFailure is thrown.
    // Throws TlsFailure when the server is not trusted or the handshake fails, AnswerLostFailure
    // when the request was (or may have been) sent but no complete answer came, RedirectFailure
    // for a redirect to another origin (nothing goes there) or a sixth one in a row, and
    // TransportFailure when nothing could be sent.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // The same, with the body of the answer handed to the sink as it arrives where the sink
    // accepts it; the response's body is empty then. The rules and failures are those above.
    QCoro::Task<HttpResponse> send(HttpRequest request, std::shared_ptr<BodySink> sink);

    // Gets the TLS set-up that the first request needs ready on a worker (the backend, and the
    // extra CAs from their loader). Optional: a request does whatever is still missing. Meant for
    // once the window is shown.
    void prepareInBackground();

    // Where the system's roots are read from when a server needs them beside the extra CAs; the
    // system's own store unless set. For tests, which cannot add to that store.
    void setSystemRootsSource(std::function<QList<QSslCertificate>()> source);

    QNetworkAccessManager *networkAccessManager() const;

private:
    std::unique_ptr<TlsTrust> m_trust;
};

} // namespace tallivo
