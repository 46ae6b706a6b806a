/*
 * The tests drive a running DemoServer through Qt's network access over TLS and check its answers,
 * its state changes, its injected faults and its record of requests. A fresh server is started
 * before each test function and each table row, and its CA certificate is put into the TLS
 * settings that every request uses. Requests pass through one blocking helper, on which the token,
 * API and check-in helpers build. Access tokens come either from a password login or straight from
 * the server object, when the login itself is not under test.
 */
#include "demo_server.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <nlohmann/json.hpp>

using tallivo::demo::DemoServer;
using Json = nlohmann::ordered_json;

namespace {

const QString demoEmail = QStringLiteral("einlass@tallivo.example");
const QString demoPassword = QStringLiteral("Einlass-Demo-2025");
const QString tfaEmail = QStringLiteral("leitung@tallivo.example");
const QString tfaPassword = QStringLiteral("Sicher mit Code & Zweitfaktor");
const QString tfaCode = QStringLiteral("246810");

// A copy of what the reply held, so that it outlives the reply object. The status stays 0 if no
// HTTP answer arrived, which makes a dropped connection visible next to the error code.
struct Response {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Parsing runs without exceptions: a malformed body gives a discarded value, for which
    // is_object() is false, so a test fails at its own check and not by a throw from here.
    Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
    // Header names match in whatever case they were sent, and the first match wins. A missing
    // header gives an empty value, the same as one sent empty.
    QByteArray header(const QByteArray &name) const {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// The form encoding a client sends: UTF-8, percent-encoded, blanks as "+".
QByteArray form(const QList<QPair<QString, QString>> &fields) {
    QByteArrayList parts;
    for (const auto &[name, value] : fields) {
        // Blanks are excluded from the percent-encoding and then turned into "+". A literal plus
        // is already "%2B" by then, so the two cannot be confused. "Code & Zweitfaktor" becomes
        // "Code+%26+Zweitfaktor".
        parts.append(QUrl::toPercentEncoding(name, " ").replace(' ', '+') + '=' +
                     QUrl::toPercentEncoding(value, " ").replace(' ', '+'));
    }
    return parts.join('&');
}

// Strings as they are, other values as JSON text, for readable comparisons.
QString text(const Json &value) {
    // A member missing from a non-const object reads as null and comes out as "null", so the
    // comparison fails with a readable value.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// Builds the value of a Basic authorization header: "a" and "b" are joined to "a:b" and give
// "Basic YTpi".
QByteArray basic(const QString &id, const QString &secret) {
    return "Basic " + (id + u':' + secret).toUtf8().toBase64();
}

} // namespace

class TestDemoServer : public QObject {
    Q_OBJECT

    DemoServer *server = nullptr;
    // Shared by all tests, while the server is replaced for each of them; its cached connections
    // therefore have to be cleared between servers.
    QNetworkAccessManager nam;
    QSslConfiguration tls;

    // Sends one request and blocks until it is finished, with the event loop running meanwhile.
    // The other request helpers end up here.
    Response send(const QByteArray &method, const QUrl &url,
                  const QList<QPair<QByteArray, QByteArray>> &headers,
                  const QByteArray &body = {}) {
        QNetworkRequest request(url);
        request.setSslConfiguration(tls);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The signal is not emitted a second time, so waiting on a reply that is already finished
        // would use up the whole ten seconds. A reply still open after that time is read as it
        // stands, normally with status 0.
        if (!reply->isFinished())
            finished.wait(10'000);
        Response response;
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.error = reply->error();
        response.body = reply->readAll();
        response.headers = reply->rawHeaderPairs();
        // Status, body and headers are copied by now; deletion is left to the event loop, as Qt
        // asks for replies.
        reply->deleteLater();
        return response;
    }

    // Resolves a relative path against the base address of one of the two environments. A path
    // with a leading slash would replace the path of the base address instead of extending it.
    QUrl url(const QString &path, bool testEnvironment = false) const {
        return (testEnvironment ? server->testBaseUrl() : server->baseUrl()).resolved(QUrl(path));
    }

    // An empty authorization stands for the server's own client id and secret; a test that wants
    // them refused has to pass a non-empty value.
    Response token(const QList<QPair<QString, QString>> &fields, bool testEnvironment = false,
                   const QByteArray &authorization = {}) {
        return send("POST", url(QStringLiteral("auth/oauth/token"), testEnvironment),
                    {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
                     {"authorization",
                      authorization.isEmpty()
                          ? basic(server->options().clientId, server->options().clientSecret)
                          : authorization}},
                    form(fields));
    }

    // The code field is always sent, empty for accounts without a second factor.
    Response passwordGrant(const QString &email, const QString &password, const QString &code,
                           bool testEnvironment = false) {
        return token({{"username", email},
                      {"password", password},
                      {"scope", "app"},
                      {"grant_type", "password"},
                      {"tfaCode", code}},
                     testEnvironment);
    }

    Response api(const QByteArray &method, const QString &path, const QString &accessToken,
                 const QByteArray &body = {}, bool testEnvironment = false) {
        const QByteArray type = method == "GET" ? "application/x-www-form-urlencoded"
                                                : "application/json; charset=utf-8";
        // An empty path resolves to the base address itself. The API path is appended as text, so
        // callers pass it without a leading slash and with its special characters already
        // percent-encoded.
        return send(method, QUrl(url({}, testEnvironment).toString() + path),
                    {{"Content-Type", type}, {"authorization", "Bearer " + accessToken.toUtf8()}},
                    body);
    }

    // The visitor path is put into the address unchanged, so the caller encodes it. It may be a
    // ticket code or a registration id; the state test below uses both for the same visitor.
    Response checkInOut(const QString &visitorPath, const QString &accessToken, const Json &checkin,
                        const Json &checkout) {
        // Each inner pair starts with a string, so the JSON library reads the list as an object
        // and not as an array of arrays.
        const Json body = {{"printLabels", true},
                           {"internalNote", ""},
                           {"checkinDate", QDateTime::currentMSecsSinceEpoch()},
                           {"checkinGuests", checkin},
                           {"checkoutGuests", checkout}};
        return api("POST", "apiExtern/events/visitors/" + visitorPath + "/checkInOut", accessToken,
                   QByteArray::fromStdString(body.dump()));
    }

    static Json mainGuest() {
        return {{"mainGuest", true}, {"escortPerson", nullptr}, {"escortPersonNumber", nullptr}};
    }
    // Positions count from 0: with a single escort, escort(0) is valid and escort(1) is refused.
    static Json escort(int position) {
        return {{"mainGuest", false}, {"escortPerson", true}, {"escortPersonNumber", position}};
    }

private slots:
    // Runs before each test function and each row of its table, so check-ins, tokens and faults of
    // one row never reach the next.
    void init() {
        server = new DemoServer({}, this);
        QVERIFY(server->start());
        QFile ca(server->caCertificateFile());
        QVERIFY(ca.open(QIODevice::ReadOnly));
        tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default list of authorities, so with these settings a connection succeeds
        // only if the certificate was issued under the CA that this server wrote out.
        tls.setCaCertificates(QSslCertificate::fromData(ca.readAll(), QSsl::Pem));
        // Drops connections that were set up with an earlier server or earlier TLS settings.
        nam.clearConnectionCache();
    }

    void cleanup() {
        // The client lets go of its connections before their server is deleted.
        nam.clearConnectionCache();
        delete server;
        server = nullptr;
    }

    void passwordGrant_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");

        QTest::newRow("demo account") << demoEmail << demoPassword << "" << 200 << "";
        // The account is found regardless of the case of its e-mail address; the password is the
        // same as in the row above.
        QTest::newRow("e-mail in other case")
            << demoEmail.toUpper() << demoPassword << "" << 200 << "";
        QTest::newRow("wrong password")
            << demoEmail << demoPassword + u'x' << "" << 400 << "invalid_grant";
        QTest::newRow("unknown account")
            << "nobody@tallivo.example" << demoPassword << "" << 400 << "invalid_grant";
        QTest::newRow("empty fields") << ""
                                      << ""
                                      << "" << 400 << "invalid_grant";
        // A missing and a wrong code give the same error, so a client can answer both by asking
        // for the code.
        QTest::newRow("two-factor, no code")
            << tfaEmail << tfaPassword << "" << 400 << "tfa_required";
        QTest::newRow("two-factor, wrong code")
            << tfaEmail << tfaPassword << "135790" << 400 << "tfa_required";
        // The password is judged before the code: even the right code gives invalid_grant here and
        // not tfa_required.
        QTest::newRow("two-factor, wrong password and code")
            << tfaEmail << "Sicher" << tfaCode << 400 << "invalid_grant";
        // Blanks, "&" and the code exercise the form decoding.
        QTest::newRow("two-factor, right code") << tfaEmail << tfaPassword << tfaCode << 200 << "";
    }

    // The test proper, which takes no arguments and gets its values from the table; the helper of
    // the same name with parameters is an overload that the test framework does not run.
    void passwordGrant() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, error);

        const Response response = passwordGrant(email, password, code);
        QCOMPARE(response.status, status);
        const Json body = response.json();
        QVERIFY(body.is_object());
        if (status == 200) {
            QVERIFY(body["access_token"].is_string());
            QVERIFY(body["refresh_token"].is_string());
            QCOMPARE(text(body["token_type"]), QStringLiteral("bearer"));
            QCOMPARE(body["expires_in"].get<qint64>(), server->options().tokenLifetimeSeconds);
            // The conversion above would also accept a number with a fraction part, so the JSON
            // type is checked on its own.
            QVERIFY(body["expires_in"].is_number_integer());
            QCOMPARE(text(body["scope"]), QStringLiteral("app"));
            // Uses the new token once: the login counts as successful only if the API accepts what
            // it issued.
            const Response events =
                api("POST", "apiExtern/events/search",
                    QString::fromStdString(body["access_token"].get<std::string>()), "{}");
            QCOMPARE(events.status, 200);
        } else {
            QCOMPARE(QString::fromStdString(body["error"].get<std::string>()), error);
        }
    }

    // User name and password are right in both rounds, so the 401 can only come from the client
    // authorization: once a wrong secret, once a scheme other than Basic.
    void clientCredentialsAreChecked() {
        const auto fields = QList<QPair<QString, QString>>{{"username", demoEmail},
                                                           {"password", demoPassword},
                                                           {"scope", "app"},
                                                           {"grant_type", "password"},
                                                           {"tfaCode", ""}};
        for (const QByteArray &authorization :
             {basic(server->options().clientId, "wrong"), QByteArray("Bearer x")}) {
            const Response response = token(fields, false, authorization);
            QCOMPARE(response.status, 401);
            QCOMPARE(text(response.json()["error"]), QStringLiteral("invalid_client"));
        }
    }

    // Follows one session through a renewal: the new pair must work, and both the old access token
    // and the old refresh token must be dead.
    void refreshRotatesAndRevokes() {
        const Json first = passwordGrant(demoEmail, demoPassword, {}).json();
        const QString oldAccess = QString::fromStdString(first["access_token"].get<std::string>());
        const QString oldRefresh =
            QString::fromStdString(first["refresh_token"].get<std::string>());
        const auto refresh = [&](const QString &refreshToken) {
            return token({{"refresh_token", refreshToken},
                          {"scope", "app"},
                          {"grant_type", "refresh_token"}});
        };

        const Response renewed = refresh(oldRefresh);
        QCOMPARE(renewed.status, 200);
        const QString newAccess =
            QString::fromStdString(renewed.json()["access_token"].get<std::string>());
        const QString newRefresh =
            QString::fromStdString(renewed.json()["refresh_token"].get<std::string>());
        QVERIFY(newAccess != oldAccess);
        QVERIFY(newRefresh != oldRefresh);

        // A refresh token works once. Presenting it again is refused but does not end the renewed
        // session, as the last two checks show with the new access and refresh tokens.
        const Response reused = refresh(oldRefresh);
        QCOMPARE(reused.status, 400);
        QCOMPARE(text(reused.json()["error"]), QStringLiteral("invalid_grant"));
        // The old access token has not reached the end of its lifetime; it is the renewal that
        // made it invalid.
        QVERIFY(
            api("POST", "apiExtern/events/search", oldAccess, "{}").body.contains("invalid_token"));
        QCOMPARE(api("POST", "apiExtern/events/search", newAccess, "{}").status, 200);
        QCOMPARE(refresh(newRefresh).status, 200);
    }

    void bearerIsChecked_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
        QTest::newRow("unknown") << "unknown";
        QTest::newRow("expired") << "expired";
        QTest::newRow("other environment") << "other environment";
    }

    // Each row spoils the authorization in another way, and each must give the same 401 with
    // invalid_token, on a POST and on a GET route.
    void bearerIsChecked() {
        QFETCH(QString, kind);
        const QString access = server->issueTokens(demoEmail).first;
        QList<QPair<QByteArray, QByteArray>> headers = {
            {"Content-Type", "application/json; charset=utf-8"}};
        bool testEnvironment = false;
        // The cases "expired" and "other environment" fall through to the last branch and send an
        // intact token; what is wrong with them lies on the server's side or in the address.
        if (kind == u"empty")
            headers.append(qMakePair(QByteArray("authorization"), QByteArray("Bearer ")));
        else if (kind == u"unknown")
            headers.append(
                qMakePair(QByteArray("authorization"), "Bearer " + access.toUtf8() + "x"));
        else if (kind != u"missing")
            headers.append(qMakePair(QByteArray("authorization"), "Bearer " + access.toUtf8()));
        // The header already holds the token; expiring it changes the server's view of it, not the
        // text sent.
        if (kind == u"expired")
            server->expireAccessToken(access);
        // The token is good at the normal base address, as other tests show, and must be refused
        // at the test one.
        testEnvironment = kind == u"other environment";

        for (const auto &[method, path] : QList<QPair<QByteArray, QString>>{
                 {"POST", "apiExtern/events/search"},
                 {"GET", "apiExtern/events/visitors/Q7XK2M9P/checkin"}}) {
            const Response response =
                send(method, url(path, testEnvironment), headers, method == "POST" ? "{}" : "");
            QCOMPARE(response.status, 401);
            QCOMPARE(text(response.json()["error"]), QStringLiteral("invalid_token"));
            QVERIFY(response.json()["error_description"].is_string());
        }
    }

    // The demo events have to suit the present day whenever the test runs, so it looks for kinds
    // of events relative to the current time and not for fixed dates.
    void eventsCarryComputedDates() {
        const QString access = server->issueTokens(demoEmail).first;
        const Json items = api("POST", "apiExtern/events/search", access, "{}").json()["items"];
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Each flag stays set once an event of its kind was seen; the list has to contain at least
        // one of each.
        bool current = false, offline = false, ended = false, undated = false;
        for (const Json &event : items) {
            QVERIFY(event["id"].is_string());
            QVERIFY(event["sortOrder"].is_string());
            const bool useDate = event["useDate"].get<bool>();
            if (useDate)
                QVERIFY(event["endDate"].is_number_integer());
            // useDate is asked before endDate is read, so an event without a date never has its
            // endDate converted to a number.
            current = current || (event["status"] == "OK" && event["visibility"] != "OFFLINE" &&
                                  useDate && event["endDate"].get<qint64>() > now);
            offline = offline || event["visibility"] == "OFFLINE";
            // Ended means more than seven days ago: 7 * 86,400,000 ms are 604,800,000 ms. An event
            // that ended yesterday sets neither this flag nor the one for current events.
            ended = ended || (useDate && event["endDate"].get<qint64>() < now - 7 * 86'400'000LL);
            undated = undated || !useDate;
        }
        QVERIFY(current && offline && ended && undated);
    }

    void guestSearch_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("ids");

        // With all these statuses allowed, a row depends on the name alone; the rows that pass a
        // shorter list test the filter.
        const QStringList all = {"CONFIRMED", "APPEARED", "OPEN", "ADDED", "INVITED", "DECLINED"};
        QTest::newRow("last name, other case, umlaut")
            << "MÜLLER" << all << QStringList{"reg-100231"};
        QTest::newRow("first name with diaeresis") << "zoë" << all << QStringList{"reg-100232"};
        QTest::newRow("e-mail") << "stadtwerke-koeln" << all << QStringList{"reg-100231"};
        QTest::newRow("company words") << "becker bau" << all << QStringList{"reg-100235"};
        QTest::newRow("no hit") << "Niemand" << all << QStringList{};
        // The name must match and the status must be listed; here the combination leaves no guest.
        QTest::newRow("status filter") << "Schäfer" << QStringList{"CONFIRMED"} << QStringList{};
        // An empty name restricts nothing, so the status list alone decides who is found.
        QTest::newRow("empty name lists the event")
            << "" << QStringList{"OPEN", "INVITED"} << QStringList{"reg-100238", "reg-100239"};
    }

    void guestSearch() {
        QFETCH(QString, name);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, ids);

        Json statusList = Json::array();
        for (const QString &status : statuses)
            statusList.push_back(status.toStdString());
        const Json body = {{"status", statusList}, {"name", name.toStdString()}};
        const Response response =
            api("POST", "apiExtern/events/evt-2f9c41/visitors/search",
                server->issueTokens(demoEmail).first, QByteArray::fromStdString(body.dump()));
        QCOMPARE(response.status, 200);
        QStringList found;
        // Kept in a variable, since json() returns a temporary and looping over a member of it
        // directly could leave the loop with a destroyed object.
        const Json answer = response.json();
        for (const Json &guest : answer["items"]) {
            found.append(QString::fromStdString(guest["id"].get<std::string>()));
            QVERIFY(guest["visitorCount"].is_number_integer());
            QVERIFY(guest["userAccount"]["calucatedLanguage"].is_object());
        }
        // Compares whole lists, so the order of the guests counts, and an extra or repeated one
        // fails as well.
        QCOMPARE(found, ids);
    }

    // Takes one registration through check-in, a repeated check-in and a check-out, and reads the
    // state back from the server after the steps that change it. The order matters, as each step
    // builds on the one before.
    void checkInOutChangesState() {
        const QString access = server->issueTokens(demoEmail).first;
        // Ticket code "Z9 Ä/71" of registration "Gast #7/Ü? 2", one escort.
        const QString codePath = QStringLiteral("Z9%20%C3%84%2F71");
        const QString idPath = QStringLiteral("Gast%20%237%2F%C3%9C%3F%202");
        // Reads the registration afresh. On any status but 200 it gives a null value, whose
        // members read as "null" and so fail the comparisons.
        const auto info = [&] {
            const Response response =
                api("GET", "apiExtern/events/visitors/" + codePath + "/checkin", access);
            return response.status == 200 ? response.json() : Json();
        };
        QCOMPARE(text(info()["mainGuestCheckedIn"]), QStringLiteral("false"));

        const Response in =
            checkInOut(idPath, access, Json::array({mainGuest(), escort(0)}), Json::array());
        QCOMPARE(in.status, 200);
        QVERIFY(in.json()["labelAsset"]["defaultImagePath"].is_string());
        Json state = info();
        QCOMPARE(text(state["mainGuestCheckedIn"]), QStringLiteral("true"));
        QCOMPARE(text(state["escortPersons"][0]["checkedIn"]), QStringLiteral("true"));
        QCOMPARE(text(state["checkinCount"]), QStringLiteral("2"));
        // The expected value is a size_t because QCOMPARE wants both sides to have the same type.
        QCOMPARE(state["mainGuestPresentDates"].size(), size_t(1));

        // The escort is already inside, so the second check-in is refused, with a type and a
        // message for the client.
        const Response again =
            checkInOut(codePath, access, Json::array({escort(0)}), Json::array());
        QCOMPARE(again.status, 400);
        QVERIFY(again.json()["errorType"].is_string());
        QVERIFY(again.json()["errorMessage"].is_string());

        // Only the main guest leaves. The check-in count goes from 2 to 1 and the check-out count
        // to 1, so checkinCount tells who is still in, not how many ever came.
        QCOMPARE(checkInOut(codePath, access, Json::array(), Json::array({mainGuest()})).status,
                 200);
        state = info();
        QCOMPARE(text(state["mainGuestCheckedOut"]), QStringLiteral("true"));
        QCOMPARE(text(state["checkinCount"]), QStringLiteral("1"));
        QCOMPARE(text(state["checkoutCount"]), QStringLiteral("1"));

        // The registration has one escort, at position 0; position 1 does not exist.
        const Response outOfRange =
            checkInOut(codePath, access, Json::array({escort(1)}), Json::array());
        QCOMPARE(outOfRange.status, 400);
        const Response unknown = api("GET", "apiExtern/events/visitors/NOPE/checkin", access);
        QCOMPARE(unknown.status, 404);
        QCOMPARE(text(unknown.json()["errorType"]), QStringLiteral("NOT_FOUND"));
    }

    void badges_data() {
        // The ticket code selects what the server offers as a badge. The second column holds the
        // first bytes of the fetched content or, for a label path with a leading slash, the
        // beginning of that path.
        QTest::addColumn<QString>("ticketCode");
        QTest::addColumn<QByteArray>("start"); // empty: no labelAsset

        QTest::newRow("PDF") << "Q7XK2M9P" << QByteArray("%PDF");
        QTest::newRow("page instead of badge") << "B9CZ4L7D" << QByteArray("<!doctype html>");
        QTest::newRow("no badge") << "K6VB9M4Q" << QByteArray();
        QTest::newRow("page in capitals") << "UPPER001" << QByteArray("<!DOCTYPE html>");
        QTest::newRow("no readable PDF") << "JUNK0001" << QByteArray("%PDX");
        // Fetched by the program's own client (tst_http_wire, the badge tests): Qt's network
        // access would drop one slash of the address.
        QTest::newRow("label path with a leading slash") << "SLASH001" << QByteArray("/media/");
    }

    void badges() {
        QFETCH(QString, ticketCode);
        QFETCH(QByteArray, start);

        const QString access = server->issueTokens(demoEmail).first;
        const Json answer =
            checkInOut(ticketCode, access, Json::array({mainGuest()}), Json::array()).json();
        // Works both ways: a row with an empty start demands that the answer has no labelAsset at
        // all.
        QCOMPARE(answer.contains("labelAsset"), !start.isEmpty());
        if (start.isEmpty())
            return;
        const QString path =
            QString::fromStdString(answer["labelAsset"]["defaultImagePath"].get<std::string>());
        // Here the address itself is what the row is about, so it is compared and nothing is
        // fetched.
        if (path.startsWith(u'/')) {
            QVERIFY(path.startsWith(QString::fromLatin1(start)));
            return;
        }
        // Fetched without any headers: the badge address answers without an access token.
        const Response badge = send("GET", server->baseUrl().toString() + path, {});
        QCOMPARE(badge.status, 200);
        QVERIFY2(badge.body.startsWith(start), badge.body.left(40).constData());
    }

    // A prepared answer replaces the next one for its path and is then used up.
    void overridesAnswerOnce() {
        const QString access = server->issueTokens(demoEmail).first;
        server->respondNextOnce("apiExtern/events/search", 503, "{\"items\":[]}",
                                {{"Content-Type", "application/json"}, {"X-Demo", "1"}});
        // Goes to the test environment, where this token would otherwise get a 401. The 503 shows
        // that the prepared answer takes precedence over the token check and applies in either
        // environment.
        const Response overridden = api("POST", "apiExtern/events/search", access, "{}", true);
        QCOMPARE(overridden.status, 503);
        QCOMPARE(overridden.body, QByteArray("{\"items\":[]}"));
        QCOMPARE(overridden.header("X-Demo"), QByteArray("1"));
        QCOMPARE(api("POST", "apiExtern/events/search", access, "{}").status, 200);
    }

    // Qt's own network access sends a request again when its connection closes before the
    // answer; the server records and answers each attempt, as a real one would.
    void faults() {
        const QString access = server->issueTokens(demoEmail).first;
        const QString events = QStringLiteral("apiExtern/events/search");
        const QString visitor = QStringLiteral("apiExtern/events/visitors/Q7XK2M9P/checkin");

        // The record is emptied before each stage, so the counts below cover that stage alone.
        server->clearRequests();
        server->dropNextOnce(visitor.toUtf8());
        // One call by the test, two requests at the server: the first is dropped, the client's
        // resend gets the 200.
        QCOMPARE(api("GET", visitor, access).status, 200);
        QCOMPARE(server->requests().size(), 2);

        server->clearRequests();
        // Stays in force until clearFaults(), unlike the faults for one request, so the resends
        // fail too and the client gives up.
        server->dropAlways(events.toUtf8());
        const Response dropped = api("POST", events, access, "{}");
        QCOMPARE(dropped.status, 0);
        QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
        // How often Qt tries is its own affair; the test only needs to see that it tried again.
        QVERIFY(server->requests().size() > 1);
        QCOMPARE(api("POST", events, access, "{}").error, QNetworkReply::RemoteHostClosedError);
        server->clearFaults();
        QCOMPARE(api("POST", events, access, "{}").status, 200);

        // The check-in happens before the connection closes: the client's resend is refused.
        server->clearRequests();
        const QString checkInOutPath =
            QStringLiteral("apiExtern/events/visitors/Q7XK2M9P/checkInOut");
        server->applyThenDropNextOnce(checkInOutPath.toUtf8());
        // The first request checks the guest in and loses its answer; the resend finds the guest
        // already inside and gets the 400. The state read below confirms that the check-in took
        // effect all the same.
        QCOMPARE(checkInOut("Q7XK2M9P", access, Json::array({mainGuest()}), Json::array()).status,
                 400);
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(text(api("GET", visitor, access).json()["mainGuestCheckedIn"]),
                 QStringLiteral("true"));

        server->clearRequests();
        server->truncateNextOnce(visitor.toUtf8());
        const Response cut = api("GET", visitor, access);
        // The status line arrived before the cut, so the status alone looks like success; only the
        // error reveals the incomplete body. As the answer had begun, the request is not sent
        // again and the count is 1.
        QCOMPARE(cut.status, 200);
        QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);
        QCOMPARE(server->requests().size(), 1);
    }

    // Two requests in quick succession share a connection; after a pause longer than the idle
    // timeout the client has to open a new one.
    void idleConnectionsClosed() {
        const QString access = server->issueTokens(demoEmail).first;
        const QString events = QStringLiteral("apiExtern/events/search");
        server->clearRequests();
        server->setIdleTimeout(150);
        QCOMPARE(api("POST", events, access, "{}").status, 200);
        QCOMPARE(api("POST", events, access, "{}").status, 200);
        // Waits well beyond the 150 ms and keeps the event loop running, so that the close can be
        // processed before the next request.
        QTest::qWait(500);
        QCOMPARE(api("POST", events, access, "{}").status, 200);
        const QList<tallivo::demo::RecordedRequest> requests = server->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].connection, requests[0].connection);
        QVERIFY(requests[2].connection != requests[0].connection);
    }

    // The record keeps a request as it came in, even one that is refused for its token.
    void requestsAreRecorded() {
        server->clearRequests();
        const Response response =
            send("POST",
                 QUrl(server->baseUrl().toString() + "apiExtern/events/a%2Fb%20%C3%BC/visitors/"
                                                     "search?page=2"),
                 {{"Content-Type", "application/json; charset=utf-8"},
                  {"authorization", "Bearer nothing"},
                  {"X-Trace", "one"}},
                 "{\"name\":\"\"}");
        QCOMPARE(response.status, 401);
        const QList<tallivo::demo::RecordedRequest> requests = server->requests();
        QCOMPARE(requests.size(), 1);
        const auto &request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The path is kept in its encoded form and without the query: "a%2Fb" stays
        // distinguishable from two segments "a/b".
        QCOMPARE(request.path, QByteArray("/apiExtern/events/a%2Fb%20%C3%BC/visitors/search"));
        QCOMPARE(request.query, QByteArray("page=2"));
        QCOMPARE(request.body, QByteArray("{\"name\":\"\"}"));
        // The lookup ignores case, as the header was sent in lower case.
        QCOMPARE(request.header("AUTHORIZATION"), QByteArray("Bearer nothing"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        // The stored list keeps names as sent: this comparison is case-sensitive, unlike the
        // lookup above.
        QVERIFY(std::any_of(request.headers.begin(), request.headers.end(),
                            [](const auto &header) { return header.first == "X-Trace"; }));
    }
};

// Creates the application object before the tests run; the waiting in the request helper needs its
// event loop.
QTEST_MAIN(TestDemoServer)
#include "tst_demo_server.moc"
