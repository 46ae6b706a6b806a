// Scans per second through the CHECKIN tab's state in an automatic mode, against a floor of the
// same GET + POST made with a bare QNetworkAccessManager in the same run. Prints the ratio.
#include "app/checkin_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdio>

using namespace tallivo;
using namespace tallivo::checkin_test;

namespace {

// Both paths scan this one ticket, so its check-in state carries over from scan to scan and from
// one path to the other.
const QString ticket = QStringLiteral("Q7XK2M9P");

// One page serves the whole run, and each scan must reach success or error before the next is
// submitted. The first error ends the run with a rate of 0.
double scansPerSecondThroughState(CheckInFixture &fixture, int scans) {
    auto page = fixture.makePage();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < scans; ++i) {
        awaitTask(page->onScanSubmitted(QStringLiteral("https://t.example/checkin/") + ticket));
        // The submitted task can end before the page shows an outcome, so events are pumped until
        // it does. WaitForMoreEvents sleeps between events instead of spinning.
        while (!page->showsSuccess() && !page->showsError())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (page->showsError()) {
            std::fprintf(stderr, "scan failed: %s\n", qPrintable(page->errorMessage()));
            return 0;
        }
    }
    // Milliseconds to a rate: 200 scans in 4000 ms give 50 per second. The lower bound of 1 ms
    // keeps a very short run from dividing by zero.
    return scans * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

QByteArray waitFor(QNetworkReply *reply) {
    // A reply that has already finished will not emit the signal again, so entering the loop for
    // it would wait forever.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

double scansPerSecondFloor(CheckInFixture &fixture, QNetworkAccessManager &nam, int scans) {
    // The token is fetched once, before the timer starts, so its cost stays out of the floor.
    auto token = awaitTask(AuthTokenService(fixture.services()).getAuthToken());
    const QByteArray authorization = "Bearer " + token.accessToken.toUtf8();
    const QString base =
        fixture.app.config.prodBaseUrl + QStringLiteral("apiExtern/events/visitors/") + ticket;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(fixture.caCertificates());
    bool checkedIn = false;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < scans; ++i) {
        QNetworkRequest get(QUrl(base + QStringLiteral("/checkin")));
        get.setSslConfiguration(ssl);
        get.setRawHeader("authorization", authorization);
        get.setRawHeader("content-type", "application/x-www-form-urlencoded; charset=utf-8");
        const QByteArray info = waitFor(nam.get(get));
        // With exceptions off, a malformed body parses to a discarded value, which is not an
        // object; the ticket then counts as not checked in.
        const Json object = Json::parse(info.toStdString(), nullptr, false);
        // Inside means checked in and not checked out again: true/false leads to a check-out,
        // true/true to a new check-in.
        checkedIn = object.is_object() && object.value("mainGuestCheckedIn", false) == true &&
                    object.value("mainGuestCheckedOut", false) != true;
        const QByteArray main =
            R"({"mainGuest":true,"escortPerson":null,"escortPersonNumber":null})";
        // Exactly one of the two guest lists holds the main guest, the other stays empty.
        const QByteArray body = R"({"printLabels":true,"internalNote":"","checkinDate":)" +
                                QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                                R"(,"checkinGuests":[)" + (checkedIn ? QByteArray() : main) +
                                R"(],"checkoutGuests":[)" + (checkedIn ? main : QByteArray()) +
                                "]}";
        QNetworkRequest post(QUrl(base + QStringLiteral("/checkInOut")));
        post.setSslConfiguration(ssl);
        post.setRawHeader("authorization", authorization);
        post.setRawHeader("content-type", "application/json; charset=utf-8");
        waitFor(nam.post(post, body));
    }
    return scans * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Text that atoi cannot read gives 0, which is raised to 1 scan.
    const int scans = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = 5;
    CheckInFixture fixture;
    if (!fixture.ok)
        return 1;
    // Main guest only, matching the floor's body, which leaves the escort fields null.
    fixture.setModes(CheckinMode::checkInAndOut, EscortCheckinMode::mainGuestOnly);
    QNetworkAccessManager nam;

    // Warm both paths (TLS session, connection) before measuring; rounds alternate.
    scansPerSecondThroughState(fixture, 5);
    // The same manager serves the measured rounds, so they can reuse the connection opened here.
    scansPerSecondFloor(fixture, nam, 5);
    double state = 0, floor = 0;
    for (int round = 0; round < rounds; ++round) {
        // A failed round returns 0 and cannot raise the best: 48, 0 and 52 leave 52.
        state = std::max(state, scansPerSecondThroughState(fixture, scans));
        floor = std::max(floor, scansPerSecondFloor(fixture, nam, scans));
    }
    std::printf("scans per second, best of %d rounds of %d scans (GET + POST each)\n", rounds,
                scans);
    std::printf("  CheckInPageState:             %8.1f\n", state);
    std::printf("  bare QNetworkAccessManager:   %8.1f\n", floor);
    // At 45 against 50 scans per second this prints 0.900; the nearer to 1, the less the state
    // adds to the bare requests.
    std::printf("  ratio state / floor:          %8.3f\n", floor > 0 ? state / floor : 0.0);
    return state > 0 && floor > 0 ? 0 : 1;
}
