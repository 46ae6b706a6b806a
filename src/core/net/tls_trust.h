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
class QSslConfiguration;

namespace tallivo {

// Where extra CAs are configured, a server is first met trusting them alone: listing any CA stops
// the TLS library from looking the system's roots up on demand, and reading all of those roots
// costs time and more than a megabyte for as long as the program runs. A server that the extra
// CAs do not vouch for fails that handshake before anything of the request is sent; its origin
// then moves to the extra CAs plus the system's roots, which are read once, and the request goes
// out there. Every connection verifies in full, and what is trusted is the union of the two.
// A QObject so that a request can tell after each wait whether its client, and with it the trust,
// is still there.
class TlsTrust : public QObject {
    Q_OBJECT
public:
    // One request and its answer on a manager whose connections verify against ssl.
    using Exchange = QCoro::Task<HttpResponse> (*)(QNetworkAccessManager &manager,
                                                   const QSslConfiguration &ssl,
                                                   HttpRequest request,
                                                   std::shared_ptr<BodySink> sink);

    // The extra CAs as given, or, where there is a loader, from the loader on a worker (see
    // HttpClient).
    TlsTrust(QList<QSslCertificate> extraCaCertificates,
             std::function<QList<QSslCertificate>()> extraCaLoader);
    ~TlsTrust() override;

    // The request exchanged under the trust its origin needs; where the extra CAs alone refused
    // the server, once more with the system's roots beside them. Throws what exchange throws, and
    // TransportFailure when the trust went away while certificates were read.
    QCoro::Task<HttpResponse> send(HttpRequest request, std::shared_ptr<BodySink> sink,
                                   Exchange exchange);

    // See HttpClient.
    void prepareInBackground();
    void setSystemRootsSource(std::function<QList<QSslCertificate>()> source);
    QNetworkAccessManager *networkAccessManager() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tallivo
