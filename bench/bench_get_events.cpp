// Sequential event listings through EventService against the same requests sent with a bare
// QNetworkAccessManager: the difference is what the store, the request building, the response
// decoding and the coroutines cost on top of the network round trip. The two take turns in parts
// of `rounds` calls; printed per call, the median over the parts with their spread.
#include "await_task.h"
#include "demo_server.h"
#include "measure.h"
#include "net/http_client.h"
#include "services/auth_token_service.h"
#include "services/event_service.h"
#include "test_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>
#include <vector>

using namespace tallivo;
using tallivo::bench::describe;
using tallivo::bench::spreadOf;

namespace {

double floorRun(QNetworkAccessManager &manager, const QSslConfiguration &ssl, const QUrl &url,
                const QByteArray &authorization, int rounds) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        QNetworkRequest request(url);
        request.setSslConfiguration(ssl);
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        request.setRawHeader("authorization", authorization);
        QNetworkReply *reply = manager.post(request, QByteArray("{}"));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty()) {
            qFatal("floor request failed: %s", qPrintable(reply->errorString()));
        }
        reply->deleteLater();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double serviceRun(const ServiceContext &context, int rounds) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        if (awaitTask(EventService(context).getEvents()).isEmpty()) {
            qFatal("no events");
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // One diagnostic line per request would be measured as well.
    QLoggingCategory::setFilterRules(QStringLiteral("tallivo.*=false"));
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 150;

    demo::DemoServer server;
    if (!server.start()) {
        return 1;
    }
    AppConfig config = TestStore::defaultConfig();
    config.prodBaseUrl = server.baseUrl().toString();
    config.testBaseUrl = server.testBaseUrl().toString();
    config.extraCaCertificates = {server.caCertificateFile()};
    TestStore store(config);
    HttpClient http(config.caCertificates());
    const ServiceContext context = store.context(&http);

    const auto [access, refresh] = server.issueTokens(QStringLiteral("einlass@tallivo.example"));
    AuthToken token;
    token.accessToken = access;
    token.refreshToken = refresh;
    token.expiresIn = 86400;
    token.expirationDate = QDateTime::currentDateTime().addDays(1);
    awaitTask(AuthTokenService(context).saveAuthToken(token));

    QNetworkAccessManager floorManager;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() + config.caCertificates());
    const QUrl url(config.prodBaseUrl + QStringLiteral("apiExtern/events/search"));
    const QByteArray authorization = "Bearer " + access.toUtf8();

    // Warm up both paths (connection set-up, TLS session, first allocations).
    floorRun(floorManager, ssl, url, authorization, 10);
    serviceRun(context, 10);

    // Alternate the two, each going first in turn, so that drift of the machine's load touches
    // both alike.
    constexpr int parts = 6;
    std::vector<double> floorMs, serviceMs;
    for (int part = 0; part < parts; ++part) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (part % 2 == 0))
                floorMs.push_back(floorRun(floorManager, ssl, url, authorization, rounds) / rounds);
            else
                serviceMs.push_back(serviceRun(context, rounds) / rounds);
        }
    }
    const bench::Spread floor = spreadOf(floorMs);
    const bench::Spread service = spreadOf(serviceMs);
    std::printf("bench_get_events: %d parts of %d sequential calls each, per call\n", parts,
                rounds);
    std::printf("  bare QNetworkAccessManager POST: %s\n", describe(floor, "ms", 3).constData());
    std::printf("  EventService::getEvents:         %s\n", describe(service, "ms", 3).constData());
    std::printf("  ratio service / floor:           %.2f\n", service.median / floor.median);
    return 0;
}
