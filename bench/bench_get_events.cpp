// Sequential event listings through EventService against the same requests sent with a bare
// QNetworkAccessManager: the difference is what the store, the request building, the response
// decoding and the coroutines cost on top of the network round trip.
#include "demo_server.h"
#include "net/http_client.h"
#include "services/auth_token_service.h"
#include "services/event_service.h"
#include "support/await_task.h"
#include "support/test_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>

using namespace tallivo;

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
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 300;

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

    // Alternate the two so that drift of the machine's load touches both alike.
    double floorMs = 0;
    double serviceMs = 0;
    for (int part = 0; part < 3; ++part) {
        floorMs += floorRun(floorManager, ssl, url, authorization, rounds);
        serviceMs += serviceRun(context, rounds);
    }
    const int total = 3 * rounds;
    std::printf("bench_get_events: %d sequential calls\n", total);
    std::printf("  bare QNetworkAccessManager POST: %9.1f ms (%.3f ms per call)\n", floorMs,
                floorMs / total);
    std::printf("  EventService::getEvents:         %9.1f ms (%.3f ms per call)\n", serviceMs,
                serviceMs / total);
    std::printf("  ratio service / floor:           %9.2f\n", serviceMs / floorMs);
    return 0;
}
