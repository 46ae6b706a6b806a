#include "net/tls_trust.h"

#include "entities/failure.h"
#include "net/request_url.h"
#include "services/logging.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>

#include <optional>

#include <QCoroFuture>

namespace tallivo {

namespace {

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

// Loads the TLS backend (a plugin, the TLS libraries and their initialisation) on a worker, once
// per process, so that the first request does not wait for it on the GUI thread.
void loadTlsBackendInBackground() {
    static const bool started = [] {
        QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
        return true;
    }();
    Q_UNUSED(started);
}

} // namespace

struct TlsTrust::Private {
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

TlsTrust::TlsTrust(QList<QSslCertificate> extraCaCertificates,
                   std::function<QList<QSslCertificate>()> extraCaLoader)
    : d(std::make_unique<Private>()) {
    d->extraCaCertificates = std::move(extraCaCertificates);
    d->extraCaLoader = std::move(extraCaLoader);
}

TlsTrust::~TlsTrust() = default;

QNetworkAccessManager *TlsTrust::networkAccessManager() const {
    return &d->manager;
}

void TlsTrust::setSystemRootsSource(std::function<QList<QSslCertificate>()> source) {
    d->systemRootsSource = std::move(source);
}

void TlsTrust::prepareInBackground() {
    if (d->ssl)
        return;
    loadTlsBackendInBackground();
    if (d->extraCaLoader)
        d->loadExtraCaCertificates();
}

QCoro::Task<HttpResponse> TlsTrust::send(HttpRequest request, std::shared_ptr<BodySink> sink,
                                         Exchange exchange) {
    QPointer<TlsTrust> self(this);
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
        response =
            co_await exchange(*d->managerWithSystemRoots, *d->sslWithSystemRoots, request, sink);
    }
    co_return response;
}

} // namespace tallivo
