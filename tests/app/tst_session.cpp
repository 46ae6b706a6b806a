// The session holder against the demo server: what it decides, what it shows and what it sends.
#include "app_fixture.h"
#include "auth_check_state.h"
#include "await_task.h"
#include "entities/failure.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <qcorotask.h>

using namespace tallivo;
using namespace tallivo::testing;

namespace {

// The @ matters: passwordLogin looks for this address form-encoded as einlass%40tallivo.example in
// the request body, so both must be changed together.
const QString kEmail = QStringLiteral("einlass@tallivo.example");
const QString kPassword = QStringLiteral("Einlass-Demo-2025");
// Both paths serve twice: to script the server's next answer and, matched as a suffix in
// requestsTo, to find recorded requests. They therefore carry neither a host nor a leading slash.
const QByteArray kTokenPath = "auth/oauth/token";
const QByteArray kProbePath = "apiExtern/events/search";

// Builds the token answer by plain concatenation, with no JSON escaping, so the tokens passed in
// must hold no quotes or backslashes. Without expiresIn the expires_in field is left out
// altogether rather than sent as null.
QByteArray tokenBody(const QString &access, const QString &refresh,
                     std::optional<qint64> expiresIn) {
    QByteArray body = "{\"access_token\":\"" + access.toUtf8() + "\",\"refresh_token\":\"" +
                      refresh.toUtf8() + "\",\"token_type\":\"bearer\"";
    if (expiresIn)
        body += ",\"expires_in\":" + QByteArray::number(*expiresIn);
    return body + "}";
}

// Only the expiry date follows the argument; the lifetime field stays at 86400 whatever is passed.
// The date is counted from the real clock, so by the time a session judges a token made with 7200
// seconds, slightly less than that is left.
AuthToken tokenExpiringIn(qint64 seconds, const QString &access = QStringLiteral("a"),
                          const QString &refresh = QStringLiteral("r")) {
    return AuthToken{access, refresh, 86400, QDateTime::currentDateTime().addSecs(seconds)};
}

} // namespace

// Qt Test calls init and cleanup around every data row, so each row starts with its own server,
// store and session holder. Rows can therefore script the server and count requests or signals
// from zero.
class SessionTest : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last: the session works with the fixture's context, and the
    // helpers below use its server and services.
    std::unique_ptr<AppFixture> f;
    std::unique_ptr<SnackbarManagerState> banners;
    std::unique_ptr<AuthCheckState> session;
    // Both spies count from the end of init. Tests that load a token first clear them afterwards,
    // so that later counts cover only the step under test.
    std::unique_ptr<QSignalSpy> bannerSpy;
    std::unique_ptr<QSignalSpy> sessionSpy;

    // Returns copies in the order the server lists them. The tests rely on that order when they
    // take last() as the newest request, for example to see which access token the final probe
    // carried.
    QList<demo::RecordedRequest> requestsTo(const QByteArray &path) const {
        QList<demo::RecordedRequest> found;
        for (const demo::RecordedRequest &request : f->server.requests()) {
            if (request.path.endsWith(path))
                found.append(request);
        }
        return found;
    }

    // Writes through a service of its own, past the session holder. The session does not notice
    // the token until it is told to load, which is why storing adds nothing to sessionSpy.
    void store(const AuthToken &token) {
        awaitTask(AuthTokenService(f->services()).saveAuthToken(token));
    }

    // Reads what is really in the store, not what the session holds in memory, so a test can
    // compare the two. An empty store yields a token with an empty access token.
    AuthToken stored() { return awaitTask(AuthTokenService(f->services()).getAuthToken()); }

    // Loads the stored token as the gate does at start and waits for the probe that follows. A
    // rejected probe may already have led to a refresh, a reload and a further probe by the time
    // this looks, so it waits for at least one of each; tests that count probes check afterwards.
    void loadAndAwaitProbe(int probesBefore = 0) {
        session->startGetAuthTokenFromLocalStorage();
        QTRY_VERIFY(sessionSpy->size() >= 1);
        QTRY_VERIFY(requestsTo(kProbePath).size() >= probesBefore + 1);
    }

    // Folds text and colour of each banner signal into one string: argument 0 is the text,
    // argument 1 is true for red. One comparison with a list then checks wording, colour, order
    // and number of banners, and an empty list means that none was shown.
    QStringList bannerTexts() const {
        QStringList texts;
        for (const QList<QVariant> &call : *bannerSpy)
            texts << call.at(0).toString() + (call.at(1).toBool() ? " [red]" : " [grey]");
        return texts;
    }

private slots:
    void init() {
        f = std::make_unique<AppFixture>();
        QVERIFY(f->start());
        banners = std::make_unique<SnackbarManagerState>();
        session = std::make_unique<AuthCheckState>();
        // The context has to be set before the next line reaches through the session to hand it
        // the banner holder.
        session->setContext(f->context());
        session->context()->setBanners(banners.get());
        // The spies are attached last, so signals raised while the objects are being wired up are
        // not counted.
        bannerSpy =
            std::make_unique<QSignalSpy>(banners.get(), &SnackbarManagerState::bannerRequested);
        sessionSpy = std::make_unique<QSignalSpy>(session.get(), &AuthCheckState::sessionChanged);
    }

    // Takes things down in the reverse order of init: the spies before the objects they watch, the
    // session before the banner holder it was given as a raw pointer, and the fixture last.
    void cleanup() {
        sessionSpy.reset();
        bannerSpy.reset();
        session.reset();
        banners.reset();
        f.reset();
    }

    void isLoggedIn_data() {
        QTest::addColumn<AuthToken>("token");
        QTest::addColumn<bool>("expected");
        const QDateTime now =
            QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00.000"), Qt::ISODateWithMs);
        // The session must outlast now by more than two hours. With now at 12:00:00.000 the margin
        // is 14:00:00.000: an expiry of 14:00:00.001 counts as logged in, one of exactly
        // 14:00:00.000 does not.
        const QDateTime margin = now.addSecs(7200);
        QTest::newRow("1 ms past the margin")
            << AuthToken{"a", "r", 86400, margin.addMSecs(1)} << true;
        QTest::newRow("exactly at the margin") << AuthToken{"a", "r", 86400, margin} << false;
        QTest::newRow("3 hours ahead") << AuthToken{"a", "r", 86400, now.addSecs(3 * 3600)} << true;
        QTest::newRow("already expired") << AuthToken{"a", "r", 86400, now.addSecs(-1)} << false;
        QTest::newRow("empty refresh token")
            << AuthToken{"a", "", 86400, now.addSecs(3 * 3600)} << false;
        QTest::newRow("empty access token")
            << AuthToken{"", "r", 86400, now.addSecs(3 * 3600)} << false;
        // A lifetime of -1 outweighs the date: the expiry lies 30 days ahead, and the token still
        // does not count as logged in.
        QTest::newRow("no lifetime") << AuthToken{"a", "r", -1, now.addDays(30)} << false;
    }

    // The current time is passed in, so the result to the millisecond does not depend on the
    // clock. The value must equal the one in the data function, since the rows are computed from
    // it.
    void isLoggedIn() {
        QFETCH(AuthToken, token);
        QFETCH(bool, expected);
        const QDateTime now =
            QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00.000"), Qt::ISODateWithMs);
        QCOMPARE(AuthCheckState::isLoggedIn(token, now), expected);
    }

    void emptyStoreSendsNothing() {
        session->startGetAuthTokenFromLocalStorage();
        QTRY_COMPARE(sessionSpy->size(), 1);
        QVERIFY(!session->loggedIn());
        // An empty store still counts as loaded and still raises one sessionChanged, so a listener
        // can tell "nothing stored" from "not looked yet".
        QVERIFY(session->tokenLoaded());
        // Gives a probe that was wrongly started a chance to go out before the requests are
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(f->server.requests().size(), 0);
    }

    void storedTokenOpensSessionAndProbes_data() {
        QTest::addColumn<qint64>("secondsAhead");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("3 hours ahead") << qint64(3 * 3600) << true;
        // At two hours the token is too close to expiry to count as logged in, yet the probe is
        // still expected: it goes out for a stored token whether or not the session is open.
        QTest::newRow("2 hours ahead") << qint64(2 * 3600) << false;
    }

    void storedTokenOpensSessionAndProbes() {
        QFETCH(qint64, secondsAhead);
        QFETCH(bool, loggedIn);
        // The server issued this pair itself, so it accepts the probe without a scripted answer.
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        store(tokenExpiringIn(secondsAhead, access, refresh));

        loadAndAwaitProbe();
        QCOMPARE(session->loggedIn(), loggedIn);
        QTest::qWait(100); // the server accepts the token: no refresh, so no further probe
        QCOMPARE(requestsTo(kProbePath).size(), 1);
        const demo::RecordedRequest probe = requestsTo(kProbePath).constFirst();
        QCOMPARE(probe.method, QByteArray("POST"));
        QCOMPARE(probe.header("authorization"), "Bearer " + access.toUtf8());
        QCOMPARE(probe.body, QByteArray("{}"));
        QVERIFY(probe.header("content-type").startsWith("application/json"));
    }

    void passwordLogin_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("banners");
        const QStringList success{"Erfolgreich eingelogt. [grey]"};
        // This row and the next sit on either side of the two-hour margin. 7201 s leaves one
        // second beyond the required 7200 s, so the session opens; exactly 7200 s is not enough.
        // The token is stored and the success banner shown in both cases.
        QTest::newRow("200 with 7201 s")
            << 200 << tokenBody("A1", "R1", 7201) << true << true << success;
        QTest::newRow("200 with 7200 s")
            << 200 << tokenBody("A1", "R1", 7200) << false << true << success;
        // Without a lifetime the login still succeeds and is stored, but the session does not
        // count as logged in.
        QTest::newRow("200 without expires_in")
            << 200 << tokenBody("A1", "R1", std::nullopt) << false << true << success;
        // The request for a second factor is no failure to announce: the answer goes back to the
        // caller with its status 400 and no banner.
        QTest::newRow("400 tfa_required")
            << 400 << QByteArray(R"({"error":"tfa_required"})") << false << false << QStringList{};
        // A password login has no earlier refresh token to fall back on, so a missing or null one
        // is a type error. It leaves the operation as an exception, with nothing stored and
        // nothing shown.
        QTest::newRow("200 without refresh_token (type error)")
            << 200 << QByteArray(R"({"access_token":"A1","expires_in":86400})") << false << false
            << QStringList{};
        QTest::newRow("200 with refresh_token null (type error)")
            << 200 << QByteArray(R"({"access_token":"A1","refresh_token":null,"expires_in":86400})")
            << false << false << QStringList{};
        // A body that is not JSON takes another path than one with wrong fields: it ends in the
        // red banner instead of a TypeError.
        QTest::newRow("200 with HTML") << 200 << QByteArray("<html>oops</html>") << false << false
                                       << QStringList{"Fehler beim Einloggen mit Passwort. [red]"};
    }

    void passwordLogin() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, loggedIn);
        QFETCH(bool, stored);
        QFETCH(QStringList, banners);
        f->server.respondNextOnce(kTokenPath, status, body);

        HttpResponse response;
        bool typeError = false;
        try {
            response = awaitTask(session->authenticateWithPw(kEmail, kPassword, QString()));
        } catch (const TypeError &) {
            typeError = true;
        }
        // Checked without waiting, because the banner is due before the login task completes.
        QCOMPARE(bannerTexts(), banners);

        const QList<demo::RecordedRequest> sent = requestsTo(kTokenPath);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().body.contains("grant_type=password"));
        QVERIFY(sent.first().body.contains("username=einlass%40tallivo.example"));

        if (stored) {
            QCOMPARE(response.statusCode, 200);
            // The signal comes from the reload that follows the login and may arrive after the
            // awaited task has ended, so it is waited for.
            QTRY_COMPARE(sessionSpy->size(), 1);
            QCOMPARE(session->loggedIn(), loggedIn);
            // The fetched bool named stored hides the helper of that name, hence the explicit
            // this.
            QCOMPARE(this->stored().accessToken, QStringLiteral("A1"));
        } else {
            // The status can be compared only where the server's answer was passed through. After
            // an exception the response is still the default one, and the rows with a red banner
            // are left out.
            if (!typeError && banners.isEmpty())
                QCOMPARE(response.statusCode, status);
            QCOMPARE(this->stored().accessToken, QString());
            QCOMPARE(sessionSpy->size(), 0);
        }
        // A TypeError is acceptable only for a body that does carry an access_token. The
        // tfa_required and HTML rows must come back without one.
        if (typeError)
            QVERIFY(body.contains("access_token"));
    }

    void passwordLoginWithoutConnection() {
        f->server.dropNextOnce(kTokenPath);
        const HttpResponse response =
            awaitTask(session->authenticateWithPw(kEmail, kPassword, QString()));
        // No answer came from the server, so both the status 400 and the body are made up by the
        // login itself. Callers get an ordinary response instead of an exception.
        QCOMPARE(response.statusCode, 400);
        // The raw string needs its own delimiter x, because the text contains a closing
        // parenthesis followed by a quote, which would end a plain raw string early.
        QCOMPARE(response.body,
                 QByteArray(R"x({"error":"unknown error in AuthCheck.authenticateWithPw()"})x"));
        QCOMPARE(bannerTexts(), QStringList{"Fehler beim Einloggen mit Passwort. [red]"});
        QCOMPARE(stored().accessToken, QString());
    }

    // The verdict rests on the body containing invalid_token in exactly this case, not on the
    // status. A 200 with the word inside a note triggers a refresh, while a 401 with INVALID_TOKEN
    // does not.
    void probeVerdict_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("500 without invalid_token") << 500 << QByteArray("Internal error") << false;
        QTest::newRow("200 mentioning invalid_token")
            << 200 << QByteArray(R"([{"note":"xx invalid_token yy"}])") << true;
        QTest::newRow("case differs") << 401 << QByteArray(R"({"error":"INVALID_TOKEN"})") << false;
    }

    void probeVerdict() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refreshes);
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        store(tokenExpiringIn(86400, access, refresh));
        // The scripted answer covers one probe only. The tokens are genuine, so the refresh and
        // the probe after it are answered by the server in its normal way.
        f->server.respondNextOnce(kProbePath, status, body);

        loadAndAwaitProbe();
        if (refreshes) {
            QTRY_COMPARE(requestsTo(kTokenPath).size(), 1);
            QVERIFY(requestsTo(kTokenPath).first().body.contains("grant_type=refresh_token"));
        } else {
            // That no request comes cannot be waited for, so the test allows 200 ms for one to
            // turn up before it counts.
            QTest::qWait(200);
            QCOMPARE(requestsTo(kTokenPath).size(), 0);
        }
    }

    void refresh_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("accessAfter"); // "old", "new" or "" (removed)
        QTest::addColumn<QStringList>("banners");
        QTest::addColumn<QString>("refreshAfter"); // with "new": the refresh token then stored
        const QStringList renewed{"Sicherheits Token war abgelaufen und konnte erfolgreich "
                                  "erneuert werden. Bitte versuchen sie es nochmal [grey]"};
        QTest::newRow("200 renews")
            << 200 << tokenBody("NEW-A", "NEW-R", 86400) << false << "new" << renewed << "NEW-R";
        // The server may keep the refresh token as it is and send none.
        QTest::newRow("200 without refresh_token keeps the one sent")
            << 200
            << QByteArray(R"({"access_token":"NEW-A","token_type":"bearer","expires_in":86400})")
            << false << "new" << renewed << "old";
        QTest::newRow("200 with refresh_token null keeps the one sent")
            << 200
            << QByteArray(R"({"access_token":"NEW-A","refresh_token":null,"expires_in":86400})")
            << false << "new" << renewed << "old";
        // Of the failing answers here, only this one logs the user out: a refusal whose body is a
        // JSON object. The HTML page, the lost connection and the JSON list below leave the stored
        // token alone, so a faulty gateway does not cost the user the session.
        QTest::newRow("400 with JSON ends the session")
            << 400 << QByteArray(R"({"error":"invalid_grant"})") << false << ""
            << QStringList{"Sicherheits Token ist abgelaufen und konnte nicth erneuert werden. "
                           "Bitte erneut einloggen [red]"}
            << "";
        QTest::newRow("502 with HTML changes nothing")
            << 502 << QByteArray("<html><body>Bad gateway</body></html>") << false << "old"
            << QStringList{} << "";
        QTest::newRow("no connection changes nothing")
            << 0 << QByteArray() << true << "old" << QStringList{} << "";
        // An access token is required even with status 200. The decoding throws before anything is
        // saved, so the NEW-R in this body must not replace the stored refresh token.
        QTest::newRow("200 without a token shows nothing")
            << 200 << QByteArray(R"({"refresh_token":"NEW-R","expires_in":86400})") << false
            << "old" << QStringList{} << "";
        QTest::newRow("400 with a JSON list changes nothing")
            << 400 << QByteArray(R"(["invalid_grant"])") << false << "old" << QStringList{} << "";
    }

    void refresh() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, accessAfter);
        QFETCH(QStringList, banners);
        QFETCH(QString, refreshAfter);
        // The domain lies in the same store as the token. It is set here so that the branch for an
        // ended session can show that removing the token leaves it in place.
        awaitTask(DomainService(f->services()).setDomain(QStringLiteral("Produktiv")));
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        store(tokenExpiringIn(86400, access, refresh));
        loadAndAwaitProbe();
        QVERIFY(session->loggedIn());
        // Drops the signal from loading, so the counts below belong to the refresh alone. The
        // server's request list is not cleared, which is why the probe count later starts from
        // one.
        bannerSpy->clear();
        sessionSpy->clear();

        if (drop)
            f->server.dropNextOnce(kTokenPath);
        else
            f->server.respondNextOnce(kTokenPath, status, body);
        // The server accepts the renewed token, so the probe after the renewal ends it.
        f->server.respondNextOnce(kProbePath, 200, "[]");
        try {
            awaitTask(session->refreshAuthToken(*session->authToken()));
        } catch (const TypeError &) {
            // Left uncaught by the operation itself; a detached start logs it.
        }
        // A dropped connection is sent again by the network stack; each attempt is recorded.
        QVERIFY(drop ? requestsTo(kTokenPath).size() >= 1 : requestsTo(kTokenPath).size() == 1);
        QCOMPARE(bannerTexts(), banners);

        // The three outcomes differ in their signals: a renewal and a log-out each raise one
        // sessionChanged, whereas an unchanged session raises none.
        if (accessAfter == "new") {
            QTRY_COMPARE(sessionSpy->size(), 1);
            QVERIFY(session->loggedIn());
            QCOMPARE(session->authToken()->accessToken, QStringLiteral("NEW-A"));
            QCOMPARE(session->authToken()->refreshToken,
                     refreshAfter == "old" ? refresh : refreshAfter);
            QCOMPARE(session->authToken()->expiresIn, qint64(86400));
            // Exactly one further probe, with the new token.
            QTRY_COMPARE(requestsTo(kProbePath).size(), 2);
            QTest::qWait(200);
            QCOMPARE(requestsTo(kProbePath).size(), 2);
            QCOMPARE(requestsTo(kProbePath).last().header("authorization"),
                     QByteArray("Bearer NEW-A"));
            QCOMPARE(requestsTo(kTokenPath).size(), 1);
        } else if (accessAfter.isEmpty()) {
            QTRY_COMPARE(sessionSpy->size(), 1);
            QVERIFY(!session->loggedIn());
            const AuthToken after = stored();
            QCOMPARE(after.accessToken, QString());
            QCOMPARE(after.refreshToken, QString());
            QCOMPARE(after.expiresIn, qint64(-1));
            // The key itself must be gone, not merely empty.
            QVERIFY(!f->store->getString(QStringLiteral("expiration_date")).has_value());
            // The domain was set by its name, Produktiv, but is kept in the store as the base URL.
            QCOMPARE(f->store->getString(QStringLiteral("current_domain")),
                     std::optional<QString>(f->config.prodBaseUrl));
        } else {
            // Leaves time for a late reload before the test concludes that nothing has changed.
            QTest::qWait(100);
            QCOMPARE(sessionSpy->size(), 0);
            QVERIFY(session->loggedIn());
            QCOMPARE(stored().accessToken, access);
        }
    }

    // With an empty refresh token there is nothing to send, so the call returns without a request
    // and without a banner, although the access token has just expired.
    void refreshWithoutRefreshTokenSendsNothing() {
        awaitTask(
            session->refreshAuthToken(AuthToken{"a", "", 86400, QDateTime::currentDateTime()}));
        QCOMPARE(f->server.requests().size(), 0);
        QCOMPARE(bannerSpy->size(), 0);
    }

    // The grants differ only in the fallback. A renewal may lack a refresh token, absent or null,
    // and then keeps the one passed in, here KEPT; a password answer may not. A value of the wrong
    // type, such as the number 7, is an error and does not count as absent.
    void tokenAnswerDecoding_data() {
        QTest::addColumn<bool>("refreshGrant");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("refreshToken"); // empty: a type error
        QTest::newRow("refresh grant, new refresh token")
            << true << tokenBody("A", "NEW-R", 3600) << "NEW-R";
        QTest::newRow("refresh grant, refresh_token absent")
            << true << QByteArray(R"({"access_token":"A","expires_in":3600})") << "KEPT";
        QTest::newRow("refresh grant, refresh_token null")
            << true << QByteArray(R"({"access_token":"A","refresh_token":null,"expires_in":3600})")
            << "KEPT";
        QTest::newRow("refresh grant, refresh_token a number")
            << true << QByteArray(R"({"access_token":"A","refresh_token":7,"expires_in":3600})")
            << "";
        QTest::newRow("refresh grant, access_token absent")
            << true << QByteArray(R"({"refresh_token":"NEW-R","expires_in":3600})") << "";
        QTest::newRow("password grant, refresh_token absent")
            << false << QByteArray(R"({"access_token":"A","expires_in":3600})") << "";
        QTest::newRow("password grant, refresh_token null")
            << false << QByteArray(R"({"access_token":"A","refresh_token":null,"expires_in":3600})")
            << "";
    }

    void tokenAnswerDecoding() {
        QFETCH(bool, refreshGrant);
        QFETCH(QByteArray, body);
        QFETCH(QString, refreshToken);
        const QDateTime now =
            QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00.000"), Qt::ISODateWithMs);
        const Json json = Json::parse(body.toStdString());
        // Wrapped in a lambda so that the same call can be run inside the exception check and
        // compared as a value below.
        const auto decode = [&] {
            return refreshGrant ? AuthToken::fromRefreshResponse(json, now, QStringLiteral("KEPT"))
                                : AuthToken::fromTokenResponse(json, now);
        };
        if (refreshToken.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(TypeError, decode());
            return;
        }
        // The expiry is the given time plus expires_in: 12:00:00 plus 3600 s gives 13:00:00.
        QCOMPARE(decode(), (AuthToken{"A", refreshToken, 3600, now.addSecs(3600)}));
    }

    // A request that was out when the user logged out must not sign the user in again when its
    // answer comes, whatever that answer holds.
    void tokenAnswerAfterLogOutIsDropped_data() {
        QTest::addColumn<bool>("passwordLogin");
        QTest::newRow("renewal") << false;
        QTest::newRow("password login") << true;
    }

    void tokenAnswerAfterLogOutIsDropped() {
        QFETCH(bool, passwordLogin);
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        store(tokenExpiringIn(86400, access, refresh));
        // Answers the probe after loading harmlessly, so that it starts no renewal of its own and
        // the one token request counted below is the pending one.
        f->server.respondNextOnce(kProbePath, 200, "[]");
        loadAndAwaitProbe();
        QVERIFY(session->loggedIn());
        bannerSpy->clear();
        sessionSpy->clear();

        // The server grants the token at once; only its answer is late.
        f->server.delayNextOnce(kTokenPath, 300);
        int loginStatus = 0;
        // The login branch is a coroutine lambda called on the spot. It takes the session and the
        // status as parameters instead of capturing them, because parameters are copied into the
        // coroutine frame, while captures would vanish with the temporary lambda at its first
        // suspension. The task starts running at once, without being awaited, and loginStatus must
        // live until it has finished.
        QCoro::Task<void> pending =
            passwordLogin ? [](AuthCheckState *s, int *status) -> QCoro::Task<void> {
            *status = (co_await s->authenticateWithPw(kEmail, kPassword, {})).statusCode;
        }(session.get(), &loginStatus)
            : session->refreshAuthToken(*session->authToken());
        // Makes sure the request has reached the server before the log-out. With the answer held
        // back for 300 ms, the log-out then falls between request and answer.
        QTRY_COMPARE(requestsTo(kTokenPath).size(), 1);
        awaitTask(session->clearAuthTokenFromLocalStorage());
        QTRY_COMPARE(sessionSpy->size(), 1);
        QVERIFY(!session->loggedIn());

        awaitTask(std::move(pending));
        // The login still reports the server's 200 to its caller; only the token in it is
        // discarded. For a renewal the status was not touched and stays 0.
        QCOMPARE(loginStatus, passwordLogin ? 200 : 0);
        QTest::qWait(100);
        QVERIFY(!session->loggedIn());
        // The single signal is the log-out's own. A second one would mean that the late answer had
        // led to a reload, and so would a second probe below.
        QCOMPARE(sessionSpy->size(), 1);
        const AuthToken after = stored();
        QCOMPARE(after.accessToken, QString());
        QCOMPARE(after.refreshToken, QString());
        QCOMPARE(bannerTexts(), QStringList{});
        QCOMPARE(requestsTo(kProbePath).size(), 1);
    }

    // A refresh for the old token that is refused after the user signed in anew ends nothing.
    void refusedRenewalAfterANewLoginIsDropped() {
        // The server did not issue these tokens, so it will refuse the renewal when its answer
        // comes.
        store(tokenExpiringIn(86400, QStringLiteral("OLD-A"), QStringLiteral("OLD-R")));
        f->server.delayNextOnce(kTokenPath, 300);
        QCoro::Task<void> renewal = session->refreshAuthToken(
            AuthToken{"OLD-A", "OLD-R", 86400, QDateTime::currentDateTime().addDays(1)});
        // The delay applies to the next token request only. The renewal must have arrived and used
        // it up before the login starts, otherwise the login would be the one answered late.
        QTRY_COMPARE(requestsTo(kTokenPath).size(), 1);
        QCOMPARE(awaitTask(session->authenticateWithPw(kEmail, kPassword, {})).statusCode, 200);
        QTRY_VERIFY(session->loggedIn());
        const AuthToken signedIn = *session->authToken();

        awaitTask(std::move(renewal));
        QTest::qWait(100);
        QVERIFY(session->loggedIn());
        // The refusal concerned OLD-R, which is no longer the stored token, so the new login's
        // token must survive unchanged and no red banner may follow the login's grey one.
        QCOMPARE(stored(), signedIn);
        QCOMPARE(bannerTexts(), QStringList{"Erfolgreich eingelogt. [grey]"});
    }

    // With a server that rotates refresh tokens, a second renewal with the same refresh token is
    // refused; so whoever needs a renewal while one runs must wait for it instead.
    void oneRenewalAtATime_data() {
        QTest::addColumn<bool>("directRenewal"); // else a second session check
        QTest::addColumn<int>("answerDelayMs");
        QTest::newRow("two checks, renewal answered late") << false << 300;
        QTest::newRow("two checks, renewal answered at once") << false << 0;
        QTest::newRow("a check and a direct renewal") << true << 300;
    }

    void oneRenewalAtATime() {
        QFETCH(bool, directRenewal);
        QFETCH(int, answerDelayMs);
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        // Expired only in the server's eyes: the local date lies a day ahead, so the session
        // regards the token as good and learns of the rejection from the probe.
        const AuthToken expired = tokenExpiringIn(86400, access, refresh);
        store(expired);
        f->server.expireAccessToken(access);
        if (answerDelayMs > 0)
            f->server.delayNextOnce(kTokenPath, answerDelayMs);

        // The gate's probe at start and a screen's own check meet the rejection together.
        session->startGetAuthTokenFromLocalStorage();
        if (directRenewal) {
            // Waits until the renewal started by the probe is under way. Its answer is 300 ms
            // late, so the direct call below meets it while it is still running.
            QTRY_COMPARE(requestsTo(kTokenPath).size(), 1);
            awaitTask(session->refreshAuthToken(expired));
            // It came back with the outcome of the renewal that was running.
            QVERIFY(session->loggedIn());
            QVERIFY(session->authToken()->accessToken != access);
        } else {
            session->startCheckTokenValidity();
        }
        // One signal for the load and one for the reload after the single renewal.
        QTRY_COMPARE(sessionSpy->size(), 2);
        // Two checks give two rejected probes and one after the renewal, so at least 3. With the
        // direct renewal only the load's probe is rejected, which makes 2.
        QTRY_VERIFY(requestsTo(kProbePath).size() >= 3 - int(directRenewal));
        // Time for a surplus renewal, banner or reload to appear; the exact counts below would
        // then fail.
        QTest::qWait(300);

        QCOMPARE(requestsTo(kTokenPath).size(), 1);
        QCOMPARE(bannerTexts(),
                 QStringList{"Sicherheits Token war abgelaufen und konnte erfolgreich erneuert "
                             "werden. Bitte versuchen sie es nochmal [grey]"});
        QCOMPARE(sessionSpy->size(), 2);
        QVERIFY(session->loggedIn());
        QCOMPARE(stored(), *session->authToken());
        QVERIFY(stored().refreshToken != refresh);
        // The renewed token is the one the server now accepts.
        QCOMPARE(requestsTo(kProbePath).last().header("authorization"),
                 "Bearer " + stored().accessToken.toUtf8());
    }

    // The stored date still has a day to run, so nothing local calls for a renewal. Only the
    // rejected probe sets the chain going, and no further call from outside is needed.
    void expiredTokenIsRenewedThroughTheProbe() {
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        store(tokenExpiringIn(86400, access, refresh));
        f->server.expireAccessToken(access);
        session->startGetAuthTokenFromLocalStorage();
        // Load, probe (rejected), refresh, reload, probe with the new token.
        QTRY_COMPARE(sessionSpy->size(), 2);
        QVERIFY(session->loggedIn());
        QVERIFY(session->authToken()->accessToken != access);
        QTRY_COMPARE(requestsTo(kProbePath).size(), 2);
        QCOMPARE(requestsTo(kProbePath).last().header("authorization"),
                 "Bearer " + session->authToken()->accessToken.toUtf8());
    }

    void logOutWithoutConnection() {
        awaitTask(DomainService(f->services()).setDomain(QStringLiteral("Test")));
        store(tokenExpiringIn(86400, QStringLiteral("a"), QStringLiteral("r")));
        // The server does not know the token "a". Without this scripted answer, the probe could be
        // rejected and start a renewal in the middle of the test.
        f->server.respondNextOnce(kProbePath, 200, "[]");
        loadAndAwaitProbe();
        QVERIFY(session->loggedIn());
        // Removes the probe from loading, so that the count of zero below speaks for the log-out
        // alone.
        f->server.clearRequests();
        sessionSpy->clear();

        awaitTask(session->clearAuthTokenFromLocalStorage());
        QTRY_COMPARE(sessionSpy->size(), 1);
        QVERIFY(!session->loggedIn());
        // Logging out is purely local: the token is removed from the store without telling the
        // server, so it works without a connection too.
        QCOMPARE(f->server.requests().size(), 0);
        QCOMPARE(f->store->getString(QStringLiteral("current_domain")),
                 std::optional<QString>(f->config.testBaseUrl));
    }

    void failingStoreKeepsTheSession() {
        store(tokenExpiringIn(86400, QStringLiteral("a"), QStringLiteral("r")));
        f->server.respondNextOnce(kProbePath, 200, "[]");
        loadAndAwaitProbe();
        sessionSpy->clear();
        // Set only after loading, so that the removal is the step that fails. The session must
        // then stay open and announce nothing, in step with the token that is still stored.
        f->credentials->failRemoves = true;

        // The detached form is used on purpose here: there is no task to await, and the failure
        // must not reach the caller.
        session->startClearAuthTokenFromLocalStorage();
        QTest::qWait(100);
        QCOMPARE(sessionSpy->size(), 0);
        QVERIFY(session->loggedIn());
    }

    void probeWithoutConnectionIsContained() {
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        store(tokenExpiringIn(86400, access, refresh));
        f->server.dropNextOnce(kProbePath);
        // Has to be registered before the probe runs. It also works as a check, since Qt Test
        // fails the test if the announced warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("checkTokenValidity failed"));
        session->startGetAuthTokenFromLocalStorage();
        QTRY_COMPARE(sessionSpy->size(), 1);
        QTRY_VERIFY(requestsTo(kProbePath).size() >= 1);
        QTest::qWait(300);
        // A lost connection says nothing about the token, so it must lead neither to a renewal nor
        // to a banner.
        QCOMPARE(requestsTo(kTokenPath).size(), 0);
        QCOMPARE(bannerSpy->size(), 0);
    }

    void sessionHolderGoneWhileWaiting() {
        const auto [access, refresh] = f->server.issueTokens(kEmail);
        store(tokenExpiringIn(86400, access, refresh));
        f->server.expireAccessToken(access);
        session->startGetAuthTokenFromLocalStorage();
        // Load, check and login are all started without returning to the event loop in between, so
        // they are still in progress when the holder is deleted. The login's task is dropped
        // unawaited on purpose.
        session->startCheckTokenValidity();
        (void)session->authenticateWithPw(kEmail, kPassword, QString());
        // The spy goes before the object it watches. The fixture and the banner holder stay until
        // cleanup, so the operations still running find the server and services in place.
        sessionSpy.reset();
        session.reset();
        // The pending probe, refresh and login finish against a deleted holder without harm.
        QTRY_VERIFY(requestsTo(kTokenPath).size() >= 1);
        // There is no comparison after this; the test passes if the late answers arrive within
        // this time without a crash.
        QTest::qWait(300);
    }
};

// Provides main with an application object, whose event loop the asynchronous tests need. The
// include below is required because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_MAIN(SessionTest)
#include "tst_session.moc"
