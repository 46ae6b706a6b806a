/*
 * Runs the HTTP client and the services on top of it against demo servers over TLS, then checks
 * what the servers recorded and what the caller got back. The servers start once and serve all
 * tests, while init() gives each test and each data row a new store and client and clears
 * m_server's record. A typical test stores a session with issueAccessToken(), queues an answer or
 * a fault, calls a service through m_store->context(), and reads the recorded requests. Counting
 * them matters as much as their content, since a request sent twice or to the wrong server must
 * show.
 */
#include "await_task.h"
#include "demo_server.h"
#include "entities/failure.h"
#include "net/http_client.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/check_in_service.h"
#include "services/domain_service.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "test_store.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>

using namespace tallivo;
using demo::DemoServer;
using demo::DemoServerOptions;
using demo::RecordedRequest;

namespace {

// tokenRequests builds the expected Basic header from these two, so they have to equal the demo
// server's own options; initTestCase compares them.
const QByteArray clientId = "tallivo-scanner";
const QByteArray clientSecret = "demo-client-secret";
const QString accountEmail = QStringLiteral("einlass@tallivo.example");
const QString accountPassword = QStringLiteral("Einlass-Demo-2025");

// The list is empty when the file cannot be read, which is why initTestCase also checks that it
// holds something.
QList<QSslCertificate> caOf(const DemoServer &server) {
    return QSslCertificate::fromPath(server.caCertificateFile(), QSsl::Pem);
}

// One call of a service, for tables that run the same check over several operations.
using Call = std::function<void(ServiceContext)>;
using Expectation = std::function<void(const RecordedRequest &)>;

// A Qt message handler is a plain function pointer and cannot capture anything, so captureMessage
// finds the handler to pass on to, and the list to fill, in these two globals.
QtMessageHandler previousHandler = nullptr;
QStringList capturedLog;

// Passes each message on after recording it, so the test's normal output stays complete while the
// log is captured.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    capturedLog.append(message);
    previousHandler(type, context, message);
}

} // namespace

// Qt Test calls initTestCase once before the first test, and init and cleanup around every test,
// with each row of a _data slot counting as one.
class TestHttpWire : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void extraCasFirstThenSystemRoots();
    void trustedByNeither();
    void clientGoneWhileRootsLoad();
    void extraCaFromLoader_data();
    void extraCaFromLoader();
    void tokenRequests_data();
    void tokenRequests();
    void tokenAnswersHandedBackWhateverStatus();
    void eventEndpointRequests_data();
    void eventEndpointRequests();
    void checkInOutBody();
    void identifierIsOneSegment_data();
    void identifierIsOneSegment();
    void dotSegmentIdentifierNotSent_data();
    void dotSegmentIdentifierNotSent();
    void environmentResolvedPerRequest();
    void listingShapes_data();
    void listingShapes();
    void listingOfSeededServer();
    void responseHeaders();
    void transportFailures_data();
    void transportFailures();
    void sentOnce_data();
    void sentOnce();
    void idleConnectionClosedByServer();
    void redirectSendsTheBodyOnce();
    void redirectsFollowed();
    void redirectsInARow_data();
    void redirectsInARow();
    void redirectToAnotherOriginSendsNothing_data();
    void redirectToAnotherOriginSendsNothing();
    void pathSentUnchanged_data();
    void pathSentUnchanged();
    void serviceDeletedWhilePending();

private:
    RecordedRequest onlyRequest() const;
    QString issueAccessToken();

    DemoServer m_server;
    // A server whose certificate comes from a CA of its own.
    QTemporaryDir m_otherCertificates;
    // Declared after m_otherCertificates, so it is destroyed first and the directory with its
    // certificates outlives the server.
    std::unique_ptr<DemoServer> m_other;
    // A second server that the client trusts as it trusts m_server: another origin, reachable.
    DemoServer m_second;
    // Made anew for each test, so a test starts with a client that has not sent anything. Services
    // get it as a raw pointer through the context, so it has to stay alive while a call is
    // pending, except where a test takes it away on purpose.
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<TestStore> m_store;
};

// Starts the servers and proves the setup that the trust and redirect tests rest on; when a check
// fails here, Qt Test does not run the tests at all.
void TestHttpWire::initTestCase() {
    QVERIFY(m_server.start());
    QVERIFY(m_otherCertificates.isValid());
    DemoServerOptions otherOptions;
    otherOptions.certificateDir = m_otherCertificates.path();
    m_other = std::make_unique<DemoServer>(otherOptions);
    QVERIFY(m_other->start());
    QVERIFY(m_second.start());
    // The redirect tests need m_second to be trusted, so that only the change of origin can stop a
    // request. m_other needs a CA of its own, or the tests with system roots would connect at the
    // first try and prove nothing.
    QCOMPARE(caOf(m_second), caOf(m_server));
    QVERIFY(caOf(*m_other) != caOf(m_server));
    QCOMPARE(m_server.options().clientId.toUtf8(), clientId);
    QCOMPARE(m_server.options().clientSecret.toUtf8(), clientSecret);
    // Two empty lists would compare as equal, so the comparison with m_second's CA means something
    // only when this one is not empty.
    QVERIFY(!caOf(m_server).isEmpty());
}

void TestHttpWire::init() {
    AppConfig config = TestStore::defaultConfig();
    // One server plays both environments. They differ in the path, where the test environment's
    // starts with "/test", so a recorded path shows which one was used.
    config.prodBaseUrl = m_server.baseUrl().toString();
    config.testBaseUrl = m_server.testBaseUrl().toString();
    config.oauthClientId = QString::fromUtf8(clientId);
    config.oauthClientSecret = QString::fromUtf8(clientSecret);
    config.extraCaCertificates = {m_server.caCertificateFile()};
    m_store = std::make_unique<TestStore>(config);
    // Trusts the CA of m_server, and so m_second as well, but not that of m_other.
    m_http = std::make_unique<HttpClient>(config.caCertificates());
    m_server.clearRequests();
}

void TestHttpWire::cleanup() {
    m_http.reset();
    m_store.reset();
}

// Returns the one request recorded since the last clearRequests(). QCOMPARE cannot be used here,
// as it returns without a value on failure; any other count is logged and gives an empty record,
// on which the caller's own comparisons then fail.
RecordedRequest TestHttpWire::onlyRequest() const {
    const QList<RecordedRequest> requests = m_server.requests();
    if (requests.size() != 1) {
        qWarning() << "expected one request, got" << requests.size();
        return {};
    }
    return requests.first();
}

// Puts a session into the store with tokens taken from the server object itself. That leaves no
// recorded request: checkInOutBody calls this first and still expects a single one. Both expiry
// values say one day (86400 seconds), so the token is current throughout the test.
QString TestHttpWire::issueAccessToken() {
    const auto [access, refresh] = m_server.issueTokens(accountEmail);
    AuthToken token;
    token.accessToken = access;
    token.refreshToken = refresh;
    token.expiresIn = 86400;
    token.expirationDate = QDateTime::currentDateTime().addDays(1);
    awaitTask(AuthTokenService(m_store->context()).saveAuthToken(token));
    return access;
}

// With extra CAs, a server is first met trusting them alone; one they do not vouch for is asked
// again with the system's roots as well, which are read once. The refused handshake carried
// nothing: the body goes out once.
void TestHttpWire::extraCasFirstThenSystemRoots() {
    // Atomic, because the source may be called on a worker thread while the test reads the count.
    std::atomic<int> reads = 0;
    HttpClient http(caOf(m_server));
    // The CA of m_other stands in for the system's roots, so the result does not depend on the
    // certificates installed on the machine.
    http.setSystemRootsSource([&reads, roots = caOf(*m_other)] {
        ++reads;
        return roots;
    });
    const auto send = [&http](const DemoServer &server, const QByteArray &method,
                              std::optional<QByteArray> body = {}) {
        return awaitTask(
            http.send({method,
                       server.baseUrl().resolved(QUrl(QStringLiteral("apiExtern/events"))),
                       {},
                       body}));
    };
    // init() clears the record of m_server only.
    m_other->clearRequests();

    // The extra CA vouches for this server, so the roots are not needed and the count stays 0.
    send(m_server, "GET");
    QCOMPARE(reads.load(), 0);
    send(*m_other, "POST", QByteArray("{\"once\":true}"));
    QCOMPARE(reads.load(), 1);
    // One record, although two handshakes were needed: the refused one ended before any HTTP was
    // sent.
    QCOMPARE(m_other->requests().size(), 1);
    QCOMPARE(m_other->requests().constFirst().body, QByteArray("{\"once\":true}"));
    // Now both servers are met a second time. The count of reads stays at 1, and each server ends
    // with two requests: a POST and a GET at m_other, two GETs at m_server.
    send(*m_other, "GET");
    send(m_server, "GET");
    QCOMPARE(reads.load(), 1);
    QCOMPARE(m_other->requests().size(), 2);
    QCOMPARE(m_server.requests().size(), 2);
}

// A server that neither the extra CAs nor the system's roots vouch for gets nothing.
void TestHttpWire::trustedByNeither() {
    // Trusts only the CA of m_other, and the source below adds none, so m_server fails in both
    // rounds.
    HttpClient http(caOf(*m_other));
    http.setSystemRootsSource([] { return QList<QSslCertificate>(); });
    HttpRequest request{
        "POST", m_server.baseUrl().resolved(QUrl(QStringLiteral("apiExtern/events"))), {}, "{}"};
    QVERIFY_THROWS_EXCEPTION(TlsFailure, awaitTask(http.send(request)));
    // The same request again: the first failure must not leave the server remembered as one to
    // trust.
    QVERIFY_THROWS_EXCEPTION(TlsFailure, awaitTask(http.send(request)));
    QCOMPARE(m_server.requests().size(), 0);
}

// A client that goes away while the system's roots are read fails its request, sends nothing and
// leaves nothing behind that touches it.
void TestHttpWire::clientGoneWhileRootsLoad() {
    // Shared with the source, which is still running when the client is destroyed and so must own
    // everything it uses; the roots are copied into it for the same reason.
    auto reading = std::make_shared<std::atomic<bool>>(false);
    auto http = std::make_unique<HttpClient>(caOf(*m_other));
    http->setSystemRootsSource([reading, roots = caOf(m_server)] {
        *reading = true;
        // Keeps the source busy long enough for the test to destroy the client in the middle of
        // the read.
        QThread::msleep(300);
        return roots;
    });
    HttpRequest request{
        "GET", m_server.baseUrl().resolved(QUrl(QStringLiteral("apiExtern/events"))), {}, {}};
    QCoro::Task<HttpResponse> pending = http->send(request);
    // Waits until the source has really started. The wait also turns the event loop, which the
    // first handshake needs to get as far as being refused.
    QTRY_VERIFY(reading->load());
    http.reset();
    // The task outlives the client that started it and must still finish, with a failure, instead
    // of waiting forever.
    QVERIFY_THROWS_EXCEPTION(TransportFailure, awaitTask(std::move(pending)));
    QCOMPARE(m_server.requests().size(), 0);
    // Lets the sleeping source end within this test, so that anything it still does to the
    // destroyed client happens here and not in a later test.
    QThreadPool::globalInstance()->waitForDone();
}

// The program hands the client a loader for its extra CAs, run on a worker before the first
// request: what it reads is trusted; a loader that fails or is empty trusts the system alone.
void TestHttpWire::extraCaFromLoader_data() {
    QTest::addColumn<QString>("loader");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("reads the server's CA") << QStringLiteral("reads") << true;
    QTest::newRow("throws") << QStringLiteral("throws") << false;
    QTest::newRow("empty") << QStringLiteral("empty") << false;
}

void TestHttpWire::extraCaFromLoader() {
    QFETCH(QString, loader);
    QFETCH(bool, trusted);
    // Taken on the test's thread and copied into the loader, so the worker uses a plain path and
    // not m_server.
    const QString caFile = m_server.caCertificateFile();
    // Gets no target in the "empty" row, so the client is handed a std::function that cannot be
    // called.
    std::function<QList<QSslCertificate>()> load;
    if (loader == QLatin1String("reads"))
        load = [caFile] { return QSslCertificate::fromPath(caFile, QSsl::Pem); };
    else if (loader == QLatin1String("throws"))
        load = []() -> QList<QSslCertificate> { throw ConfigError("extraCaCertificates: gone"); };
    HttpClient http(std::move(load));
    // The request follows with no wait in between, so the "reads" row passes only if the client
    // holds the request back until the loader is done.
    http.prepareInBackground();
    HttpRequest request{
        "GET", m_server.baseUrl().resolved(QUrl(QStringLiteral("apiExtern/events"))), {}, {}};
    if (trusted) {
        awaitTask(http.send(request)); // any status: the server was reached over verified TLS
        QCOMPARE(m_server.requests().size(), 1);
    } else {
        // The CA of the demo server is not among the system's roots, so trusting the system alone
        // has to end in a TLS failure before any request.
        QVERIFY_THROWS_EXCEPTION(TlsFailure, awaitTask(http.send(request)));
        QCOMPARE(m_server.requests().size(), 0);
    }
}

void TestHttpWire::tokenRequests_data() {
    QTest::addColumn<QStringList>("arguments"); // one: refresh grant; three: password grant
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("password grant")
        << QStringList{accountEmail, accountPassword, QStringLiteral("123456")}
        << QByteArray("username=einlass%40tallivo.example&password=Einlass-Demo-2025&scope=app"
                      "&grant_type=password&tfaCode=123456");
    // A null code still gives the field, with nothing after "tfaCode=".
    QTest::newRow("no two-factor code, field still sent last")
        << QStringList{accountEmail, accountPassword, QString()}
        << QByteArray("username=einlass%40tallivo.example&password=Einlass-Demo-2025&scope=app"
                      "&grant_type=password&tfaCode=");
    // Nothing is trimmed, so blanks at either end arrive as "+". In "a&b=c d+ü" the blank becomes
    // "+" and the real plus %2B, which lets the server tell them apart.
    QTest::newRow("blanks, umlauts, & and = in the credentials")
        << QStringList{QStringLiteral(" Jörg Brenner "), QStringLiteral("a&b=c d+ü"),
                       QStringLiteral(" 12 ")}
        << QByteArray("username=+J%C3%B6rg+Brenner+&password=a%26b%3Dc+d%2B%C3%BC&scope=app"
                      "&grant_type=password&tfaCode=+12+");
    // The single argument is what makes tokenRequests choose the refresh grant.
    QTest::newRow("refresh grant") << QStringList{QStringLiteral("r3fr=sh&t ok")}
                                   << QByteArray("refresh_token=r3fr%3Dsh%26t+ok&scope=app"
                                                 "&grant_type=refresh_token");
}

void TestHttpWire::tokenRequests() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, body);

    // The capture covers the call alone. The old handler is put back before the first check,
    // because a failing check returns at once and would leave captureMessage installed for the
    // tests that follow.
    previousHandler = qInstallMessageHandler(captureMessage);
    capturedLog.clear();
    AuthService service(m_store->context(m_http.get()));
    // The status is not checked, since some rows use invented credentials; what counts is the
    // request sent and the log. The answer is kept because its body must not be logged either.
    const HttpResponse response =
        arguments.size() == 1
            ? awaitTask(service.sendTokenRefreshRequest(arguments[0]))
            : awaitTask(service.sendManagerPwAuthRequest(arguments[0], arguments[1], arguments[2]));
    qInstallMessageHandler(previousHandler);

    const RecordedRequest request = onlyRequest();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, "/auth/oauth/token");
    QCOMPARE(request.query, QByteArray());
    QCOMPARE(request.header("content-type"), "application/x-www-form-urlencoded; charset=utf-8");
    QCOMPARE(request.header("authorization"),
             "Basic " + (clientId + ':' + clientSecret).toBase64());
    QCOMPARE(request.body, body);

    // The positions start at -1, so a missing header fails the check below as surely as a wrong
    // order: Content-Type has to come before Authorization. Names are lowered first, since HTTP
    // does not distinguish case in them.
    qsizetype contentTypeAt = -1;
    qsizetype authorizationAt = -1;
    for (qsizetype i = 0; i < request.headers.size(); ++i) {
        const QByteArray name = request.headers[i].first.toLower();
        if (name == "content-type") {
            contentTypeAt = i;
        } else if (name == "authorization") {
            authorizationAt = i;
        }
    }
    QVERIFY(contentTypeAt >= 0 && contentTypeAt < authorizationAt);

    const QString log = capturedLog.join(QLatin1Char('\n'));
    // Shows that the call was logged at all; with an empty log the search for secrets below would
    // pass without proving anything.
    QVERIFY2(log.contains(QLatin1String("auth/oauth/token")), qPrintable(log));
    // Besides the arguments, this covers the client secret on its own, its Base64 form as sent in
    // the header, and the whole answer, which can hold tokens.
    for (const QString &secret :
         arguments + QStringList{QString::fromUtf8(clientSecret),
                                 QString::fromLatin1((clientId + ':' + clientSecret).toBase64()),
                                 QString::fromUtf8(response.body)}) {
        // Short values are left out: an empty string is contained in any log, and "12" could turn
        // up in a port or a time. The six-digit code is long enough to be checked.
        if (secret.trimmed().size() > 3) {
            QVERIFY2(!log.contains(secret.trimmed()), qPrintable(secret));
        }
    }
}

// The token calls return the response for a success, a refusal and a server error alike, so the
// caller has to look at the status itself.
void TestHttpWire::tokenAnswersHandedBackWhateverStatus() {
    AuthService service(m_store->context(m_http.get()));

    const HttpResponse success =
        awaitTask(service.sendManagerPwAuthRequest(accountEmail, accountPassword, QString()));
    QCOMPARE(success.statusCode, 200);
    const Json token = Json::parse(success.text().toStdString());
    QVERIFY(token.at("access_token").is_string());

    const HttpResponse refused = awaitTask(
        service.sendManagerPwAuthRequest(accountEmail, QStringLiteral("wrong"), QString()));
    QVERIFY2(refused.statusCode >= 400, qPrintable(QString::number(refused.statusCode)));

    // The queued answer replaces the server's own for one request, and its body must come back
    // byte for byte.
    m_server.respondNextOnce("auth/oauth/token", 500, "{\"error\":\"server_error\"}");
    const HttpResponse failed = awaitTask(service.sendTokenRefreshRequest(QStringLiteral("x")));
    QCOMPARE(failed.statusCode, 500);
    QCOMPARE(failed.body, "{\"error\":\"server_error\"}");
}

void TestHttpWire::eventEndpointRequests_data() {
    // The call is stored as a function because eventEndpointRequests runs it twice, first without
    // a session and then with one.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("events") << Call([](ServiceContext c) {
        awaitTask(EventService(c).getEvents());
    }) << QByteArray("POST") << QByteArray("/apiExtern/events/search")
                            << QByteArray("application/json; charset=utf-8") << QByteArray("{}");
    QTest::newRow("guest search")
        << Call([](ServiceContext c) {
               awaitTask(GuestService(c).searchGuests(QStringLiteral("evt-2f9c41"),
                                                      QStringLiteral("Zoë \"W\"")));
           })
        << QByteArray("POST") << QByteArray("/apiExtern/events/evt-2f9c41/visitors/search")
        << QByteArray("application/json; charset=utf-8")
        << QByteArray("{\"status\":[\"CONFIRMED\",\"APPEARED\",\"OPEN\",\"ADDED\",\"INVITED\","
                      "\"DECLINED\"],\"name\":\"Zo\xc3\xab \\\"W\\\"\"}");
    // A null search text is sent as an empty name; the field is neither dropped nor null.
    QTest::newRow("guest search, empty text")
        << Call([](ServiceContext c) {
               awaitTask(GuestService(c).searchGuests(QStringLiteral("evt-5b17d3"), QString()));
           })
        << QByteArray("POST") << QByteArray("/apiExtern/events/evt-5b17d3/visitors/search")
        << QByteArray("application/json; charset=utf-8")
        << QByteArray("{\"status\":[\"CONFIRMED\",\"APPEARED\",\"OPEN\",\"ADDED\",\"INVITED\","
                      "\"DECLINED\"],\"name\":\"\"}");
    // A GET with no body that still carries a form content type.
    QTest::newRow("visitor information") << Call([](ServiceContext c) {
        awaitTask(CheckInService(c).sendVisitorInfoRequest(QStringLiteral("TK-1")));
    }) << QByteArray("GET") << QByteArray("/apiExtern/events/visitors/TK-1/checkin")
                                         << QByteArray("application/x-www-form-urlencoded")
                                         << QByteArray();
}

void TestHttpWire::eventEndpointRequests() {
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    // Without a session the header still goes out, with nothing after "Bearer ".
    try {
        call(m_store->context(m_http.get()));
    } catch (const std::exception &) {
        // The server refuses the missing token; only the request matters here.
    }
    // Trimmed because the blank after "Bearer" ends the header's value and may be lost on the way;
    // the check holds in both cases.
    QCOMPARE(onlyRequest().header("authorization").trimmed(), "Bearer");
    // The call without a session left a record, and onlyRequest() accepts exactly one.
    m_server.clearRequests();

    const QString token = issueAccessToken();
    // Not guarded this time: with a valid token an exception is a failure of the test.
    call(m_store->context(m_http.get()));
    const RecordedRequest request = onlyRequest();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.header("content-type"), contentType);
    QCOMPARE(request.header("authorization"), "Bearer " + token.toUtf8());
    QCOMPARE(request.body, body);
}

void TestHttpWire::checkInOutBody() {
    issueAccessToken();
    CheckInService service(m_store->context(m_http.get()));

    // The service puts the current time into the body. The two readings around the call give the
    // range it must fall in, in milliseconds since the epoch.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    awaitTask(service.checkInOutVisitor(
        QStringLiteral("TK-1"), {CheckInOutGuest::forMainGuest(), CheckInOutGuest::forEscort(1)},
        {}));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const RecordedRequest request = onlyRequest();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, "/apiExtern/events/visitors/TK-1/checkInOut");
    QCOMPARE(request.header("content-type"), "application/json; charset=utf-8");
    // The date is the one part that cannot be known beforehand. It is read out here and put into
    // the expected text below, so that all the rest can be compared byte for byte.
    const QRegularExpressionMatch date =
        QRegularExpression(QStringLiteral("\"checkinDate\":(\\d+),"))
            .match(QString::fromUtf8(request.body));
    QVERIFY(date.hasMatch());
    const qint64 checkinDate = date.captured(1).toLongLong();
    QVERIFY(checkinDate >= before && checkinDate <= after);
    // The main guest has null in both escort fields, while an escort has true and its number.
    // Fields without a value are written as null and not left out.
    QCOMPARE(request.body,
             "{\"printLabels\":true,\"internalNote\":\"\",\"checkinDate\":" +
                 QByteArray::number(checkinDate) +
                 ",\"checkinGuests\":[{\"mainGuest\":true,\"escortPerson\":null,"
                 "\"escortPersonNumber\":null},{\"mainGuest\":false,\"escortPerson\":true,"
                 "\"escortPersonNumber\":1}],\"checkoutGuests\":[]}");

    m_server.clearRequests();
    // With nobody to check in or out the request still goes out, and both lists are there as empty
    // arrays.
    awaitTask(service.checkInOutVisitor(QStringLiteral("TK-1"), {}, {}));
    QVERIFY(onlyRequest().body.endsWith(",\"checkinGuests\":[],\"checkoutGuests\":[]}"));
}

void TestHttpWire::identifierIsOneSegment_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QByteArray>("segment");

    // With bare slashes the ".." would step up one level and the request would reach a different
    // endpoint.
    QTest::newRow("slash") << QStringLiteral("a/../b") << QByteArray("a%2F..%2Fb");
    QTest::newRow("query") << QStringLiteral("T1?x=1") << QByteArray("T1%3Fx%3D1");
    QTest::newRow("fragment") << QStringLiteral("T1#top") << QByteArray("T1%23top");
    // Identifiers are not trimmed: the blanks at both ends are sent too.
    QTest::newRow("blanks") << QStringLiteral(" T 1 ") << QByteArray("%20T%201%20");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen-Öß")
                             << QByteArray("J%C3%BCrgen-%C3%96%C3%9F");
    // The "%25" here is part of the identifier and not an escape, so its "%" is encoded once more.
    QTest::newRow("percent") << QStringLiteral("100%25") << QByteArray("100%2525");
    QTest::newRow("dots") << QStringLiteral("...") << QByteArray("...");
    // Segments of "." and one character more, which Qt's path normalisation drops.
    QTest::newRow("dot and letter") << QStringLiteral(".b") << QByteArray(".b");
    QTest::newRow("dot and dash") << QStringLiteral(".-") << QByteArray(".-");
    QTest::newRow("dot and underscore") << QStringLiteral("._") << QByteArray("._");
    QTest::newRow("dot and umlaut") << QStringLiteral(".ü") << QByteArray(".%C3%BC");
    QTest::newRow("dot and blank") << QStringLiteral(". ") << QByteArray(".%20");
}

void TestHttpWire::identifierIsOneSegment() {
    QFETCH(QString, identifier);
    QFETCH(QByteArray, segment);

    issueAccessToken();
    const ServiceContext context = m_store->context(m_http.get());
    // Three calls put the identifier into three different paths, in each of them followed by a
    // fixed part, so a segment that was split or dropped shows in the comparison.
    awaitTask(CheckInService(context).sendVisitorInfoRequest(identifier));
    awaitTask(CheckInService(context).checkInOutVisitor(identifier, {}, {}));
    try {
        awaitTask(GuestService(context).searchGuests(identifier, QString()));
    } catch (const TypeError &) {
        // An unknown event is answered with an error object; only the path matters here.
    }

    const QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].path, "/apiExtern/events/visitors/" + segment + "/checkin");
    QCOMPARE(requests[1].path, "/apiExtern/events/visitors/" + segment + "/checkInOut");
    QCOMPARE(requests[2].path, "/apiExtern/events/" + segment + "/visitors/search");
    for (const RecordedRequest &request : requests) {
        // A bare "?" would have moved the rest of the path here: for "T1?x=1" the query would
        // start with "x=1".
        QCOMPARE(request.query, QByteArray());
    }
}

void TestHttpWire::dotSegmentIdentifierNotSent_data() {
    QTest::addColumn<QString>("identifier");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
}

// "." and ".." would be resolved away before sending and reach another endpoint.
void TestHttpWire::dotSegmentIdentifierNotSent() {
    QFETCH(QString, identifier);

    issueAccessToken();
    const ServiceContext context = m_store->context(m_http.get());
    // Percent-encoding leaves dots alone, as the "dots" row above shows with "...", so escaping
    // cannot rescue these two identifiers. Each call has to refuse them before anything is sent.
    QVERIFY_THROWS_EXCEPTION(InvalidRequestFailure,
                             awaitTask(CheckInService(context).sendVisitorInfoRequest(identifier)));
    QVERIFY_THROWS_EXCEPTION(
        InvalidRequestFailure,
        awaitTask(CheckInService(context).checkInOutVisitor(identifier, {}, {})));
    QVERIFY_THROWS_EXCEPTION(InvalidRequestFailure,
                             awaitTask(GuestService(context).searchGuests(identifier, QString())));
    QCOMPARE(m_server.requests().size(), 0);
}

void TestHttpWire::environmentResolvedPerRequest() {
    const ServiceContext context = m_store->context(m_http.get());
    // Both services are made once, before any change of environment, so the later paths can be
    // right only if the address is looked up for each request.
    DomainService domains(context);
    AuthService auth(context);

    // Switches the environment, sends one token request and returns its path. An empty name
    // switches nothing, so the first call shows the default of a new store.
    const auto tokenPathAfter = [&](const QString &environment) {
        if (!environment.isEmpty()) {
            awaitTask(domains.setDomain(environment));
        }
        m_server.clearRequests();
        awaitTask(auth.sendTokenRefreshRequest(QStringLiteral("r")));
        return onlyRequest().path;
    };
    QCOMPARE(tokenPathAfter(QString()), "/auth/oauth/token");
    QCOMPARE(tokenPathAfter(QStringLiteral("Test")), "/test/auth/oauth/token");
    // Going back and then to "Test" again shows that the setting can change any number of times
    // within one service's life.
    QCOMPARE(tokenPathAfter(QStringLiteral("Produktiv")), "/auth/oauth/token");
    QCOMPARE(tokenPathAfter(QStringLiteral("Test")), "/test/auth/oauth/token");

    m_server.clearRequests();
    try {
        awaitTask(EventService(context).getEvents());
    } catch (const std::exception &) {
        // Without a session the answer is an error object; only the path matters here.
    }
    // A service made after the switch, from the same context, follows it as well.
    QCOMPARE(onlyRequest().path, "/test/apiExtern/events/search");
}

void TestHttpWire::listingShapes_data() {
    QTest::addColumn<bool>("guests");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome"); // ids joined by ",", or the kind of failure

    const QByteArray json = "application/json";
    const QByteArray utf8 = "application/json; charset=utf-8";
    // The items decide and not the status: a 500 with a readable list is a list. "total" has an
    // unexpected kind here and is passed over.
    QTest::newRow("status 500 with items")
        << false << 500 << json
        << QByteArray("{\"items\":[{\"id\":\"e1\"},{\"id\":\"e2\"}],"
                      "\"total\":\"ignored\"}")
        << QStringLiteral("e1,e2");
    QTest::newRow("guests, status 401 with items")
        << true << 401 << json << QByteArray("{\"items\":[{\"id\":\"g1\"}]}")
        << QStringLiteral("g1");
    QTest::newRow("empty items") << true << 200 << json << QByteArray("{\"items\":[]}")
                                 << QString();
    QTest::newRow("error object without items")
        << false << 401 << json
        << QByteArray("{\"error\":\"invalid_token\",\"error_description\":\"expired\"}")
        << QStringLiteral("TypeError");
    QTest::newRow("guests, error object without items")
        << true << 200 << json << QByteArray("{\"errorType\":\"X\"}")
        << QStringLiteral("TypeError");
    QTest::newRow("items null") << false << 200 << json << QByteArray("{\"items\":null}")
                                << QStringLiteral("TypeError");
    QTest::newRow("items an object")
        << false << 200 << json << QByteArray("{\"items\":{}}") << QStringLiteral("TypeError");
    QTest::newRow("element not an object")
        << true << 200 << json << QByteArray("{\"items\":[{\"id\":\"g1\"},\"g2\"]}")
        << QStringLiteral("TypeError");
    // The kinds inside a record are checked as well: an id has to be a text, and 5 is not turned
    // into one.
    QTest::newRow("element of wrong kinds")
        << false << 200 << json << QByteArray("{\"items\":[{\"id\":5}]}")
        << QStringLiteral("TypeError");
    QTest::newRow("array at the top")
        << false << 200 << json << QByteArray("[{\"id\":\"e1\"}]") << QStringLiteral("TypeError");
    // A server error that is no listing says its status.
    QTest::newRow("not JSON") << false << 502 << QByteArray("text/html")
                              << QByteArray("<html>Bad Gateway</html>")
                              << QStringLiteral("ServerErrorFailure 502");
    // The same kind of object under status 200 is a TypeError above. From 500 on, the status is
    // reported instead, but only because no listing could be read.
    QTest::newRow("guests, error object of a server error")
        << true << 503 << json << QByteArray("{\"errorType\":\"UNAVAILABLE\"}")
        << QStringLiteral("ServerErrorFailure 503");
    QTest::newRow("guests, empty body of a server error")
        << true << 500 << json << QByteArray() << QStringLiteral("ServerErrorFailure 500");
    // Below 500 the status is not reported, so what remains is that the body is not JSON.
    QTest::newRow("not JSON below 500")
        << true << 404 << QByteArray("text/html") << QByteArray("<html>Not Found</html>")
        << QStringLiteral("FormatFailure");
    QTest::newRow("empty body") << true << 200 << json << QByteArray()
                                << QStringLiteral("FormatFailure");
    QTest::newRow("invalid UTF-8 under charset=utf-8")
        << false << 200 << utf8 << QByteArray("{\"items\":[{\"id\":\"caf\xe9\"}]}")
        << QStringLiteral("FormatFailure");
    // The length is given because the constructor would otherwise stop at the NUL: 23 bytes of
    // JSON, the NUL and "{}" make 26. A reader that stopped there too would wrongly return "g1".
    QTest::newRow("guests, text after a NUL byte")
        << true << 200 << utf8 << QByteArray("{\"items\":[{\"id\":\"g1\"}]}\0{}", 26)
        << QStringLiteral("FormatFailure");
    QTest::newRow("invalid UTF-8 after a NUL byte")
        << false << 200 << utf8 << QByteArray("{\"items\":[{\"id\":\"e1\"}]}\0\xff", 25)
        << QStringLiteral("FormatFailure");
    // A double ends near 1.8e308, so 1e400 has no value in it. That must not fail the listing,
    // since neither number belongs to anything that is kept.
    QTest::newRow("guests, a number beyond a double where none is kept")
        << true << 200 << utf8
        << QByteArray("{\"total\":1e400,\"items\":[{\"id\":\"g1\",\"rank\":-1e400}]}")
        << QStringLiteral("g1");
    // The mark at the start is dropped, while the one inside the id is text and stays. The literal
    // is split before "e1" because the compiler would otherwise read those characters as part of
    // the hex escape.
    QTest::newRow("a byte order mark in a text")
        << false << 200 << utf8
        << QByteArray("\xef\xbb\xbf{\"items\":[{\"id\":\"\xef\xbb\xbf"
                      "e1\"}]}")
        << QStringLiteral("\uFEFFe1");
    // The byte E9 is "é" in Latin-1; the same byte under charset=utf-8 fails in a row above.
    QTest::newRow("no charset: Latin-1")
        << false << 200 << json << QByteArray("{\"items\":[{\"id\":\"caf\xe9\"}]}")
        << QStringLiteral("café");
    QTest::newRow("utf-8") << false << 200 << utf8
                           << QByteArray("{\"items\":[{\"id\":\"caf\xc3\xa9\"}]}")
                           << QStringLiteral("café");
}

void TestHttpWire::listingShapes() {
    QFETCH(bool, guests);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);

    const ServiceContext context = m_store->context(m_http.get());
    // No session is needed, because the queued answer takes the place of the server's own check of
    // the token.
    m_server.respondNextOnce(guests ? "apiExtern/events/e1/visitors/search"
                                    : "apiExtern/events/search",
                             status, body, {{"Content-Type", contentType}});
    QStringList ids;
    try {
        if (guests) {
            for (const Guest &guest :
                 awaitTask(GuestService(context).searchGuests(QStringLiteral("e1"), QString()))) {
                // A missing id shows up as an empty entry in the joined text instead of being
                // skipped.
                ids.append(guest.id.value_or(QString()));
            }
        } else {
            for (const Event &event : awaitTask(EventService(context).getEvents())) {
                ids.append(event.id.value_or(QString()));
            }
        }
    } catch (const TypeError &) {
        // Failures are written into the same list as the ids, so the one comparison at the end
        // covers both outcomes. An exception of a type not caught here fails the test.
        ids = QStringList{QStringLiteral("TypeError")};
    } catch (const ServerErrorFailure &failure) {
        ids = QStringList{QStringLiteral("ServerErrorFailure %1").arg(failure.statusCode())};
    } catch (const FormatFailure &) {
        ids = QStringList{QStringLiteral("FormatFailure")};
    }
    QCOMPARE(ids.join(QLatin1Char(',')), outcome);
}

// Uses the server's own data with no prepared answers, so the requests and the reading of real
// records are tried together. The id of the first event leads to the guest search, as it would in
// use.
void TestHttpWire::listingOfSeededServer() {
    issueAccessToken();
    const ServiceContext context = m_store->context(m_http.get());
    const QList<Event> events = awaitTask(EventService(context).getEvents());
    // Has to come before first(), which must not be called on an empty list; the check of the id
    // guards the dereference below in the same way.
    QVERIFY(!events.isEmpty());
    QVERIFY(events.first().id.has_value());
    const QList<Guest> guests =
        awaitTask(GuestService(context).searchGuests(*events.first().id, QString()));
    for (const Guest &guest : guests) {
        QVERIFY(guest.id.has_value());
    }
}

void TestHttpWire::responseHeaders() {
    m_server.respondNextOnce(
        "apiExtern/events/visitors/T/checkin", 404, "{}",
        {{"Content-Type", "application/json"}, {"X-Trace", "a"}, {"x-trace", "b"}});
    const HttpResponse response = awaitTask(
        CheckInService(m_store->context(m_http.get())).sendVisitorInfoRequest(QStringLiteral("T")));
    // An error status reaches the caller as a response, not as an exception.
    QCOMPARE(response.statusCode, 404);
    // Looked up in lower case, although the server sent "Content-Type" and "X-Trace".
    QCOMPARE(response.headers.value("content-type"), "application/json");
    // Qt's network stack joins repeated headers with ", " before they can be seen.
    QCOMPARE(response.headers.value("x-trace"), "a, b");
    QCOMPARE(response.body, "{}");
}

void TestHttpWire::transportFailures_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("kind"); // the most specific failure type expected
    QTest::newRow("connection closed without an answer")
        << QStringLiteral("drop") << QStringLiteral("AnswerLostFailure");
    QTest::newRow("nobody listening")
        << QStringLiteral("closed port") << QStringLiteral("TransportFailure");
    QTest::newRow("server CA not trusted")
        << QStringLiteral("untrusted") << QStringLiteral("TlsFailure");
}

void TestHttpWire::transportFailures() {
    QFETCH(QString, failure);
    QFETCH(QString, kind);

    // Kept so that the failure's description can be searched for it below.
    const QString token = issueAccessToken();
    // A copy, so that the changed address does not reach the store. The context holds only a
    // pointer to it, so it has to live until the call is done.
    AppConfig config = m_store->config;
    // Has no extra CAs, so it does not trust the demo server.
    HttpClient untrusted;
    ServiceContext context = m_store->context(m_http.get());
    if (failure == QLatin1String("drop")) {
        m_server.dropNextOnce("apiExtern/events/visitors/T/checkInOut");
    } else if (failure == QLatin1String("closed port")) {
        // Listening for a moment makes the system hand out a free port; once it is closed, a
        // connection to that port finds nobody.
        QTcpServer placeholder;
        QVERIFY(placeholder.listen(QHostAddress::LocalHost));
        config.prodBaseUrl = QStringLiteral("https://localhost:%1/").arg(placeholder.serverPort());
        placeholder.close();
        context.config = &config;
    } else {
        context.http = &untrusted;
    }

    QString caught;
    try {
        awaitTask(CheckInService(context).checkInOutVisitor(QStringLiteral("T"), {}, {}));
        QFAIL("no failure");
    } catch (const TransportFailure &error) {
        QVERIFY(!error.description().isEmpty());
        QVERIFY(!error.description().contains(token));
        // The catch takes the base type, so the exact type is asked for here, the derived ones
        // first; TransportFailure remains when neither cast succeeds.
        caught = dynamic_cast<const TlsFailure *>(&error) ? QStringLiteral("TlsFailure")
                 : dynamic_cast<const AnswerLostFailure *>(&error)
                     ? QStringLiteral("AnswerLostFailure")
                     : QStringLiteral("TransportFailure");
    }
    QCOMPARE(caught, kind);
    // Only the dropped request got as far as the server. The other two failed while connecting,
    // before any HTTP was sent.
    QCOMPARE(m_server.requests().size(), failure == QLatin1String("drop") ? 1 : 0);
}

void TestHttpWire::sentOnce_data() {
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("fault");

    const Call token = [](ServiceContext c) {
        awaitTask(AuthService(c).sendManagerPwAuthRequest(accountEmail, accountPassword, {}));
    };
    const Call checkIn = [](ServiceContext c) {
        awaitTask(CheckInService(c).checkInOutVisitor(QStringLiteral("Q7XK2M9P"),
                                                      {CheckInOutGuest::forMainGuest()}, {}));
    };
    const Call lookup = [](ServiceContext c) {
        awaitTask(CheckInService(c).sendVisitorInfoRequest(QStringLiteral("Q7XK2M9P")));
    };
    // A form POST, a JSON POST and a GET, each with four faults, give twelve rows. The GET matters
    // because a network stack may consider it harmless to repeat.
    const QList<std::tuple<const char *, Call, QByteArray>> calls = {
        {"token POST", token, "auth/oauth/token"},
        {"check-in POST", checkIn, "apiExtern/events/visitors/Q7XK2M9P/checkInOut"},
        {"visitor GET", lookup, "apiExtern/events/visitors/Q7XK2M9P/checkin"}};
    for (const auto &[name, call, path] : calls) {
        // The faults catch a resend in different ways: after a single drop it would succeed and
        // hide the failure, and with a lasting drop it would raise the count of requests.
        for (const char *fault :
             {"dropped once", "dropped always", "applied, then dropped", "answer cut short"}) {
            QTest::addRow("%s, %s", name, fault) << call << path << QString::fromLatin1(fault);
        }
    }
}

// A connection that closes before the whole answer is there fails that one request; the network
// stack must not send it again, whatever the method.
void TestHttpWire::sentOnce() {
    QFETCH(Call, call);
    QFETCH(QByteArray, path);
    QFETCH(QString, fault);

    issueAccessToken();
    m_server.clearRequests();
    if (fault == QLatin1String("dropped once")) {
        m_server.dropNextOnce(path);
    } else if (fault == QLatin1String("dropped always")) {
        m_server.dropAlways(path);
    } else if (fault == QLatin1String("applied, then dropped")) {
        m_server.applyThenDropNextOnce(path);
    } else {
        m_server.truncateNextOnce(path);
    }
    // The failure has to say that the answer was lost. The server may already have acted on the
    // request, as it does in "applied, then dropped", so the caller cannot assume that nothing
    // happened.
    QVERIFY_THROWS_EXCEPTION(AnswerLostFailure, call(m_store->context(m_http.get())));
    // Resends would follow at once; give them the chance to show.
    QTest::qWait(100);
    // The server is shared by all tests, and "dropped always" would go on past this one.
    m_server.clearFaults();
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().first().path, "/" + path);
}

// The connection stays persistent, and a request after the server closed an idle one goes out on
// a new connection at the first try.
void TestHttpWire::idleConnectionClosedByServer() {
    issueAccessToken();
    const ServiceContext context = m_store->context(m_http.get());
    m_server.setIdleTimeout(150);
    awaitTask(EventService(context).getEvents());
    awaitTask(CheckInService(context).sendVisitorInfoRequest(QStringLiteral("Q7XK2M9P")));
    // More than three times the idle limit, so the server has closed the connection before the
    // next request.
    QTest::qWait(500);
    awaitTask(EventService(context).getEvents());
    QTest::qWait(500);
    QCOMPARE(awaitTask(CheckInService(context).sendVisitorInfoRequest(QStringLiteral("Q7XK2M9P")))
                 .statusCode,
             200);
    // The server outlives this test, so the short limit must not stay in place.
    m_server.setIdleTimeout(0);

    const QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 4);
    // The second request follows at once and shares the first one's connection. The third and
    // fourth each come after a pause and need a new one. Four records for four calls show that
    // none was repeated.
    QCOMPARE(requests[1].connection, requests[0].connection);
    QVERIFY(requests[2].connection != requests[1].connection);
    QVERIFY(requests[3].connection != requests[2].connection);
}

// A 307 asks for the same request at another address: that is sent, with its body, once.
void TestHttpWire::redirectSendsTheBodyOnce() {
    // The address has no host and is resolved against the one asked, so the request stays with the
    // same origin and may be followed.
    m_server.respondNextOnce("auth/oauth/token", 307, {},
                             {{"Location", "/test/auth/oauth/token"}, {"Content-Length", "0"}});
    const HttpResponse response = awaitTask(
        AuthService(m_store->context(m_http.get())).sendTokenRefreshRequest(QStringLiteral("r")));
    // This is the server's answer to an invented refresh token at the second address, which shows
    // that the caller gets the last response and not the redirect.
    QCOMPARE(response.statusCode, 400);
    const QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].path, "/test/auth/oauth/token");
    QCOMPARE(requests[1].body, requests[0].body);
    QCOMPARE(requests[1].body, "refresh_token=r&scope=app&grant_type=refresh_token");
}

// Each hop is a request of its own: 303 continues without the body, and the sixth redirect in a
// row is a failure.
void TestHttpWire::redirectsFollowed() {
    m_server.respondNextOnce("auth/oauth/token", 303, {},
                             {{"Location", "/test/auth/oauth/token"}, {"Content-Length", "0"}});
    awaitTask(
        AuthService(m_store->context(m_http.get())).sendTokenRefreshRequest(QStringLiteral("r")));
    QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    // The POST has turned into a GET, which is what a 303 asks for.
    QCOMPARE(requests[1].method, "GET");
    QCOMPARE(requests[1].path, "/test/auth/oauth/token");
    QVERIFY(requests[1].body.isEmpty());

    m_server.clearRequests();
    // Answers queued for the same path are used up one per request, so six of them make six
    // redirects in a row.
    for (int i = 0; i < 6; ++i) {
        m_server.respondNextOnce("auth/oauth/token", 308, {},
                                 {{"Location", "/auth/oauth/token"}, {"Content-Length", "0"}});
    }
    try {
        awaitTask(AuthService(m_store->context(m_http.get()))
                      .sendTokenRefreshRequest(QStringLiteral("r")));
        QFAIL("six redirects in a row were followed");
    } catch (const RedirectFailure &failure) {
        QCOMPARE(failure.kind(), RedirectFailure::Kind::tooMany);
    }
    requests = m_server.requests();
    // The first request and the five redirects followed make six; the sixth redirect is refused
    // without another request. As 308 keeps the method and body, each of them carries the whole
    // form.
    QCOMPARE(requests.size(), 6);
    for (const RecordedRequest &request : requests)
        QCOMPARE(request.body, "refresh_token=r&scope=app&grant_type=refresh_token");
}

// A server that sends the request round in a loop between two of its addresses: five redirects
// are followed, the sixth ends the request as a loop.
void TestHttpWire::redirectsInARow_data() {
    QTest::addColumn<int>("redirects");
    QTest::newRow("five: followed") << 5;
    QTest::newRow("six: a loop") << 6;
}

void TestHttpWire::redirectsInARow() {
    QFETCH(int, redirects);
    for (int i = 0; i < redirects; ++i) {
        // Both addresses are the token endpoint's (of either environment) to the server, which
        // sends the request on from each to the other.
        m_server.respondNextOnce(
            "auth/oauth/token", 307, {},
            {{"Location", i % 2 == 0 ? "/test/auth/oauth/token" : "/auth/oauth/token"},
             {"Content-Length", "0"}});
    }
    AuthService service(m_store->context(m_http.get()));
    if (redirects <= 5) {
        // The server's own answer to a refresh token it never issued.
        QCOMPARE(awaitTask(service.sendTokenRefreshRequest(QStringLiteral("r"))).statusCode, 400);
        // The last request gets the server's real answer, so there is one more request than there
        // were redirects.
        QCOMPARE(m_server.requests().size(), redirects + 1);
        return;
    }
    try {
        awaitTask(service.sendTokenRefreshRequest(QStringLiteral("r")));
        QFAIL("the loop was followed to its end");
    } catch (const RedirectFailure &failure) {
        QCOMPARE(failure.kind(), RedirectFailure::Kind::tooMany);
    }
    // Six again, as in the row with five redirects: there the sixth request got an answer, here it
    // got one more redirect. The count alone does not tell the two apart, so the kind of failure
    // is checked as well.
    QCOMPARE(m_server.requests().size(), 6);
}

// The token endpoint's client credentials and password, and another endpoint's bearer token, are
// meant for the server they were sent to: a redirect to another origin (scheme, host and port)
// is refused, and nothing at all goes there.
void TestHttpWire::redirectToAnotherOriginSendsNothing_data() {
    QTest::addColumn<bool>("passwordGrant"); // else the event list, with the session's token
    QTest::addColumn<QString>("target");     // %1: the second server's port, %2: this server's
    QTest::addColumn<bool>("followed");

    // Both kinds of credentials are tried with the same four targets, three refused and one
    // followed.
    for (const bool passwordGrant : {true, false}) {
        const QString path = passwordGrant ? QStringLiteral("auth/oauth/token")
                                           : QStringLiteral("apiExtern/events/search");
        const char *const request = passwordGrant ? "password grant" : "event list";
        QTest::addRow("%s, another port", request)
            << passwordGrant << "https://localhost:%1/" + path << false;
        // The same machine and port under another name: origins are compared by the host as
        // written, not by where it leads.
        QTest::addRow("%s, another host name for this server", request)
            << passwordGrant << "https://127.0.0.1:%2/" + path << false;
        // Host and port stay the same and only the scheme changes, which would put the credentials
        // on the wire unencrypted.
        QTest::addRow("%s, down to http", request)
            << passwordGrant << "http://localhost:%2/" + path << false;
        // A full address is no reason to refuse; scheme, host and port all match, so this one is
        // followed.
        QTest::addRow("%s, same origin spelled out", request)
            << passwordGrant << "https://localhost:%2/" + path << true;
    }
}

void TestHttpWire::redirectToAnotherOriginSendsNothing() {
    QFETCH(bool, passwordGrant);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    const QString token = issueAccessToken();
    // init() does not clear this server's record, and the check at the end expects it to be empty.
    m_second.clearRequests();
    // The markers are replaced by name because arg() fills the lowest marker present: in a target
    // with only %2, the first port given would land there, and that is the wrong server's.
    const QByteArray location =
        QString(target)
            .replace(QLatin1String("%1"), QString::number(m_second.baseUrl().port()))
            .replace(QLatin1String("%2"), QString::number(m_server.baseUrl().port()))
            .toUtf8();
    m_server.respondNextOnce(passwordGrant ? "auth/oauth/token" : "apiExtern/events/search", 307,
                             {}, {{"Location", location}, {"Content-Length", "0"}});
    const ServiceContext context = m_store->context(m_http.get());
    const auto call = [&] {
        if (passwordGrant)
            awaitTask(AuthService(context).sendManagerPwAuthRequest(accountEmail, accountPassword,
                                                                    QString()));
        else
            awaitTask(EventService(context).getEvents());
    };

    if (followed) {
        call();
        const QList<RecordedRequest> requests = m_server.requests();
        QCOMPARE(requests.size(), 2);
        // Within the same origin the credentials and the body go along unchanged.
        QCOMPARE(requests[1].header("authorization"), requests[0].header("authorization"));
        QCOMPARE(requests[1].body, requests[0].body);
    } else {
        try {
            call();
            QFAIL("the redirect was followed");
        } catch (const RedirectFailure &failure) {
            QCOMPARE(failure.kind(), RedirectFailure::Kind::otherOrigin);
        }
        // Only the request that was answered with the redirect.
        QCOMPARE(m_server.requests().size(), 1);
    }
    QCOMPARE(m_second.requests().size(), 0);
    // Shows that the first request did carry the credentials, so there was something to hold back
    // in the refused rows.
    const RecordedRequest first = m_server.requests().constFirst();
    QCOMPARE(first.header("authorization").startsWith(passwordGrant ? "Basic " : "Bearer "), true);
    if (!passwordGrant)
        QCOMPARE(first.header("authorization"), "Bearer " + token.toUtf8());
}

void TestHttpWire::pathSentUnchanged_data() {
    QTest::addColumn<QString>("path"); // appended to the base URL, which ends in "/"
    QTest::addColumn<QByteArray>("sent");

    // The base URL already ends in "/", so a leading slash gives two of them. They have to arrive
    // like that and not be merged into one.
    QTest::newRow("leading slash: doubled")
        << QStringLiteral("/labels/x.pdf") << QByteArray("//labels/x.pdf");
    QTest::newRow("two leading slashes") << QStringLiteral("//a") << QByteArray("///a");
    QTest::newRow("doubled inside") << QStringLiteral("a//b/") << QByteArray("/a//b/");
    QTest::newRow("plain") << QStringLiteral("labels/x.pdf") << QByteArray("/labels/x.pdf");
    // An empty expectation means that the request must be refused.
    QTest::newRow("dot segment") << QStringLiteral("/a/./b") << QByteArray();
    QTest::newRow("dot-dot segment") << QStringLiteral("a/../b") << QByteArray();
    QTest::newRow("dot and one character")
        << QStringLiteral("a/.b/x.pdf") << QByteArray("/a/.b/x.pdf");
    QTest::newRow("dot-led segments in a row")
        << QStringLiteral("a/.-/.b/.cd/x") << QByteArray("/a/.-/.b/.cd/x");
    QTest::newRow("dot and one character, last") << QStringLiteral("a/.b") << QByteArray("/a/.b");
    QTest::newRow("dot and one character after a leading slash")
        << QStringLiteral("/a/.b/x") << QByteArray("//a/.b/x");
    // The harmless ".b" must not hide the real dot segment that follows it.
    QTest::newRow("dot segment after a dot-led one") << QStringLiteral("a/.b/./x") << QByteArray();
}

// The address is requested as given; what the network stack would alter is not sent at all.
void TestHttpWire::pathSentUnchanged() {
    QFETCH(QString, path);
    QFETCH(QByteArray, sent);

    HttpRequest request;
    request.method = "GET";
    // Joined as text on purpose: QUrl::resolved() would work out the dot segments itself and take
    // "//a" for a host.
    request.url = QUrl(m_server.baseUrl().toString() + path);
    if (sent.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(InvalidRequestFailure, awaitTask(m_http->send(request)));
        QCOMPARE(m_server.requests().size(), 0);
        return;
    }
    // The server has nothing at these addresses, and its 404 shows that the request arrived; what
    // matters is the path it recorded.
    QCOMPARE(awaitTask(m_http->send(request)).statusCode, 404);
    QCOMPARE(onlyRequest().path, sent);
}

void TestHttpWire::serviceDeletedWhilePending() {
    issueAccessToken();
    auto service = std::make_unique<CheckInService>(m_store->context(m_http.get()));
    // A QCoro task starts running at the call, so the request is already under way when the
    // service is deleted on the next line.
    QCoro::Task<HttpResponse> pending = service->sendVisitorInfoRequest(QStringLiteral("T"));
    service.reset();
    // Any answer will do. The coroutine must finish with what it holds itself, since the service
    // it was called on is gone; the client and the store are still there.
    QVERIFY(awaitTask(std::move(pending)).statusCode >= 200);
}

// Gives the tests a QCoreApplication, whose event loop the network needs, and no windows. The moc
// output is included below because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_GUILESS_MAIN(TestHttpWire)
#include "tst_http_wire.moc"
