// The login screen's state against the demo server: what a press sends, how long the button stays
// pending, and what the door is told for every kind of answer, or for none.
#include "app_fixture.h"
#include "auth_check_state.h"
#include "await_task.h"
#include "fault_texts.h"
#include "login_page_state.h"
#include "snackbar_manager_state.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tallivo;
using namespace tallivo::testing;

namespace {

const QString kEmail = QStringLiteral("einlass@tallivo.example");
const QString kPassword = QStringLiteral("Einlass-Demo-2025");
const QByteArray kTokenPath = "auth/oauth/token";
const QString kLoginFailed = QStringLiteral("Fehler beim Einloggen mit Passwort. [red]");
const QString kWrongPassword = QStringLiteral("Passwort ungültig. [red]");

QString red(const QString &text) {
    return text + QStringLiteral(" [red]");
}

} // namespace

class LoginPageStateTest : public QObject {
    Q_OBJECT

private:
    // A server whose certificate comes from a CA that the program does not trust.
    QTemporaryDir m_untrustedCertificates;
    std::unique_ptr<demo::DemoServer> m_untrusted;

    std::unique_ptr<AppFixture> f;
    std::unique_ptr<SnackbarManagerState> banners;
    std::unique_ptr<AuthCheckState> session;
    std::unique_ptr<LoginPageState> login;
    std::unique_ptr<QSignalSpy> bannerSpy;

    int tokenRequests() const {
        int count = 0;
        for (const demo::RecordedRequest &request : f->server.requests())
            count += request.path.endsWith(kTokenPath) ? 1 : 0;
        return count;
    }

    QStringList bannerTexts() const {
        QStringList texts;
        for (const QList<QVariant> &call : *bannerSpy)
            texts << call.at(0).toString() + (call.at(1).toBool() ? " [red]" : " [grey]");
        return texts;
    }

    void fillIn(const QString &email, const QString &password, const QString &code = {}) {
        login->setEmail(email);
        login->setPassword(password);
        login->setTfaCode(code);
    }

    // A press as the view makes it, left to run on its own; true once it has ended.
    void press() { login->startLogin(); }
    bool pressEnded() const { return !login->loginPending(); }

    // Sets up the way to the server (or the lack of one) that a row of the table names.
    void prepareServer(const QString &server, int status, const QByteArray &body) {
        if (server == "answer") {
            f->server.respondNextOnce(
                kTokenPath, status, body,
                {{"Content-Type", body.startsWith('<') ? "text/html" : "application/json"}});
        } else if (server == "dropped") {
            f->server.dropNextOnce(kTokenPath);
        } else if (server == "nobody listening") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            f->config.prodBaseUrl = QStringLiteral("https://localhost:%1/").arg(port);
        } else if (server == "untrusted") {
            f->config.prodBaseUrl = m_untrusted->baseUrl().toString();
        } else if (server == "redirect elsewhere") {
            // The same server under another name: another origin all the same.
            f->server.respondNextOnce(
                kTokenPath, 307, {},
                {{"Location", QStringLiteral("https://127.0.0.1:%1/auth/oauth/token")
                                  .arg(f->server.baseUrl().port())
                                  .toUtf8()},
                 {"Content-Length", "0"}});
        } else if (server == "redirect loop") {
            for (int i = 0; i < 6; ++i) {
                f->server.respondNextOnce(
                    kTokenPath, 308, {},
                    {{"Location", "/auth/oauth/token"}, {"Content-Length", "0"}});
            }
        } else {
            QFAIL(qPrintable("unknown server set-up " + server));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_untrustedCertificates.isValid());
        demo::DemoServerOptions options;
        options.certificateDir = m_untrustedCertificates.path();
        m_untrusted = std::make_unique<demo::DemoServer>(options);
        QVERIFY(m_untrusted->start());
    }

    void init() {
        f = std::make_unique<AppFixture>();
        QVERIFY(f->start());
        banners = std::make_unique<SnackbarManagerState>();
        session = std::make_unique<AuthCheckState>();
        session->setContext(f->context());
        session->context()->setBanners(banners.get());
        login = std::make_unique<LoginPageState>();
        login->setContext(f->context());
        login->context()->setSessionHolder(session.get());
        login->context()->setBanners(banners.get());
        bannerSpy =
            std::make_unique<QSignalSpy>(banners.get(), &SnackbarManagerState::bannerRequested);
    }

    void cleanup() {
        bannerSpy.reset();
        login.reset();
        session.reset();
        banners.reset();
        f.reset();
    }

    // The build's placeholder address: the login screen says that no server is set up for this
    // machine and where the site file goes, instead of letting a sign-in fail.
    void placeholderServerIsNamed() {
        login->startLoadDomain();
        QTRY_VERIFY(!login->currentDomain().isEmpty());
        QCOMPARE(login->serverNotice(), QString());

        f->config.prodBaseUrl = QStringLiteral("https://app.tallivo.invalid/");
        f->config.testBaseUrl = QStringLiteral("https://test.tallivo.invalid/");
        login->startLoadDomain();
        QTRY_VERIFY(AppConfig::isPlaceholderUrl(login->currentDomain()));
        QVERIFY(login->serverNotice().startsWith(
            QStringLiteral("Für diesen Rechner ist kein Server eingerichtet.")));
        QVERIFY(login->serverNotice().contains(AppConfig::siteFilePath()));
    }

    // Every answer, and every way of getting none, ends the press with one outcome the door can
    // see, and "Passwort ungültig." only where the token endpoint refused the credentials.
    void outcomeOfAPress_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("banners");
        QTest::addColumn<bool>("tfaStep");

        const QByteArray html = "<html><body>Service Unavailable</body></html>";
        QTest::newRow("400 invalid_grant")
            << "answer" << 400 << QByteArray(R"({"error":"invalid_grant"})") << QString()
            << QStringList{kWrongPassword} << false;
        QTest::newRow("401 with HTML")
            << "answer" << 401 << html << QString() << QStringList{kWrongPassword} << false;
        QTest::newRow("429 without a body")
            << "answer" << 429 << QByteArray() << QString() << QStringList{kWrongPassword} << false;
        QTest::newRow("400 tfa_required without a code")
            << "answer" << 400 << QByteArray(R"({"error":"tfa_required"})") << QString()
            << QStringList{"Sicherheitscode benötigt! [grey]"} << true;
        QTest::newRow("400 tfa_required with a code")
            << "answer" << 400 << QByteArray(R"({"error":"tfa_required"})") << "123456"
            << QStringList{"Sicherheitscode ungültig. [red]"} << true;
        // The two-factor check reads the body of every 400; one that is no JSON object ends the
        // press there, without a banner.
        QTest::newRow("400 with HTML")
            << "answer" << 400 << html << QString() << QStringList{} << false;
        QTest::newRow("500 with HTML")
            << "answer" << 500 << html << QString()
            << QStringList{red(LoginPageState::serverErrorText)} << false;
        QTest::newRow("503 with JSON")
            << "answer" << 503 << QByteArray(R"({"error":"invalid_grant"})") << QString()
            << QStringList{red(LoginPageState::serverErrorText)} << false;
        QTest::newRow("200 with HTML")
            << "answer" << 200 << html << QString()
            << QStringList{kLoginFailed, red(LoginPageState::unexpectedAnswerText)} << false;
        QTest::newRow("204 without a body")
            << "answer" << 204 << QByteArray() << QString()
            << QStringList{red(LoginPageState::unexpectedAnswerText)} << false;
        QTest::newRow("nobody listening")
            << "nobody listening" << 0 << QByteArray() << QString()
            << QStringList{kLoginFailed, red(faultText::noConnection)} << false;
        QTest::newRow("connection closed without an answer")
            << "dropped" << 0 << QByteArray() << QString()
            << QStringList{kLoginFailed, red(faultText::answerLost)} << false;
        QTest::newRow("untrusted certificate")
            << "untrusted" << 0 << QByteArray() << QString()
            << QStringList{kLoginFailed, red(faultText::untrustedCertificate)} << false;
        QTest::newRow("redirect to another origin")
            << "redirect elsewhere" << 0 << QByteArray() << QString()
            << QStringList{kLoginFailed, red(faultText::redirectElsewhere)} << false;
        QTest::newRow("redirect loop")
            << "redirect loop" << 0 << QByteArray() << QString()
            << QStringList{kLoginFailed, red(faultText::redirectLoop)} << false;
    }

    void outcomeOfAPress() {
        QFETCH(QString, server);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QStringList, banners);
        QFETCH(bool, tfaStep);
        prepareServer(server, status, body);
        fillIn(kEmail, kPassword, code);

        press();
        QVERIFY(login->loginPending());
        QTRY_VERIFY(pressEnded());
        QCOMPARE(bannerTexts(), banners);
        QCOMPARE(login->pendingNotice(), QString());
        QCOMPARE(login->showsTfaCodeField(), tfaStep);
        QCOMPARE(login->loginButtonText(), tfaStep ? "Bestätigen" : "Einloggen");
        QCOMPARE(login->tfaCode(), code);
        QVERIFY(!session->loggedIn());
    }

    // A press, or Enter, while a login is on its way sends nothing; the one answer is judged once.
    void secondPressWhilePendingSendsNothing() {
        f->server.delayNextOnce(kTokenPath, 500);
        fillIn(kEmail, QStringLiteral("falsch"));
        QSignalSpy pendingSpy(login.get(), &LoginPageState::loginPendingChanged);

        press();
        QVERIFY(login->loginPending());
        press();
        QTRY_COMPARE(tokenRequests(), 1);
        press();
        QVERIFY(login->loginPending());
        QTRY_VERIFY(pressEnded());
        QCOMPARE(tokenRequests(), 1);
        QCOMPARE(bannerTexts(), QStringList{kWrongPassword});
        QCOMPARE(pendingSpy.size(), 2); // on, then off

        // Once the answer is in, the button sends again.
        press();
        QTRY_VERIFY(pressEnded());
        QCOMPARE(tokenRequests(), 2);
    }

    // However a press ends, also by a failure that leaves it uncaught, the button is free again.
    void buttonFreeAfterAnyEnd_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("400 with HTML: uncaught") << 400 << QByteArray("<html></html>");
        QTest::newRow("200 without refresh_token: uncaught")
            << 200 << QByteArray(R"({"access_token":"A","expires_in":86400})");
        QTest::newRow("200 with HTML: told") << 200 << QByteArray("<html></html>");
    }

    void buttonFreeAfterAnyEnd() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        f->server.respondNextOnce(kTokenPath, status, body);
        fillIn(kEmail, kPassword);
        press();
        QTRY_VERIFY(pressEnded());
        QCOMPARE(tokenRequests(), 1);

        press();
        QTRY_VERIFY(pressEnded());
        QCOMPARE(tokenRequests(), 2);
        QTRY_VERIFY(session->loggedIn());
    }

    // A server that keeps the door waiting is named as slow, and the login goes on waiting for
    // it: nothing is sent again, and the late answer signs in.
    void slowServerIsToldAndStillAwaited() {
        login->setServerSlowAfterMs(0);
        f->server.delayNextOnce(kTokenPath, 800);
        fillIn(kEmail, kPassword);

        press();
        QTRY_COMPARE(login->pendingNotice(),
                     QStringLiteral("Der Server hat noch nicht geantwortet. Die Anmeldung wartet "
                                    "weiter auf seine Antwort."));
        QVERIFY(login->loginPending());
        QCOMPARE(bannerTexts(), QStringList{});

        QTRY_VERIFY(pressEnded());
        QCOMPARE(login->pendingNotice(), QString());
        QCOMPARE(bannerTexts(), QStringList{"Erfolgreich eingelogt. [grey]"});
        QTRY_VERIFY(session->loggedIn());
        QCOMPARE(tokenRequests(), 1);
    }

    // The screen is gone (the gate switched, the window closed) while its login is on its way and
    // its slow-server notice is due: the answer still reaches the session holder, and nothing
    // touches the screen.
    void screenGoneWhilePending() {
        login->setServerSlowAfterMs(0);
        f->server.delayNextOnce(kTokenPath, 300);
        fillIn(kEmail, kPassword);
        press();
        QTRY_COMPARE(tokenRequests(), 1);
        login.reset();
        QTRY_VERIFY(session->loggedIn());
        QCOMPARE(bannerTexts(), QStringList{"Erfolgreich eingelogt. [grey]"});
    }
};

QTEST_MAIN(LoginPageStateTest)
#include "tst_login_page_state.moc"
