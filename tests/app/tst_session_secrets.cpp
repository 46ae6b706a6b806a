// Every log line written during a login, a refresh and a log-out, checked for secrets.
#include "app_fixture.h"
#include "auth_check_state.h"
#include "await_task.h"
#include "services/local_store.h"
#include "snackbar_manager_state.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <qcorotask.h>

using namespace tallivo;
using namespace tallivo::testing;

namespace {

// Guards logLines, since Qt may call a message handler from any thread that logs.
QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

// Keeps a line as its category, a colon and the message, then hands it to the earlier handler so
// the output still appears.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // The in-process server's own lines are the peer's, not the program's.
    const QByteArray category(context.category ? context.category : "");
    if (category.startsWith("qt.httpserver") || category.startsWith("tallivo.demo"))
        return;
    {
        // The scope releases the mutex before the earlier handler runs, so that handler is not
        // called with it held.
        QMutexLocker lock(&logMutex);
        logLines << QString::fromLatin1(context.category ? context.category : "") + ": " + message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class SessionSecretsTest : public QObject {
    Q_OBJECT

private slots:
    void noSecretInTheLog() {
        // Debug lines are switched on for every category so that they reach the handler and are
        // searched too.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        previousHandler = qInstallMessageHandler(captureMessage);

        // Declared before the session and therefore destroyed after it, since the session is given
        // this fixture's context.
        AppFixture f;
        QVERIFY(f.start());
        SnackbarManagerState banners;
        AuthCheckState session;
        session.setContext(f.context());
        session.context()->setBanners(&banners);
        QSignalSpy sessionSpy(&session, &AuthCheckState::sessionChanged);
        const QString email = QStringLiteral("einlass@tallivo.example");
        const QString password = QStringLiteral("Einlass-Demo-2025");

        // Login, then the probe of the rebuild.
        const HttpResponse login =
            awaitTask(session.authenticateWithPw(email, password, QString()));
        QCOMPARE(login.statusCode, 200);
        QTRY_VERIFY(session.loggedIn());
        QStringList secrets{password, f.config.oauthClientSecret, session.authToken()->accessToken,
                            session.authToken()->refreshToken};
        // Kept because the refresh replaces the session's token; a value different from this one
        // shows that the refresh has happened.
        const QString firstAccess = session.authToken()->accessToken;
        // Let the probe of the login's reload finish first, so that only one refresh runs.
        const auto probes = [&f] {
            int count = 0;
            for (const auto &request : f.server.requests())
                count += request.path.endsWith("apiExtern/events/search") ? 1 : 0;
            return count;
        };
        QTRY_COMPARE(probes(), 1);
        QTest::qWait(200);

        // The server rejects the token: the probe starts a refresh, the reload a new probe.
        f.server.expireAccessToken(firstAccess);
        session.startCheckTokenValidity();
        QTRY_VERIFY(session.authToken()->accessToken != firstAccess);
        // The login's probe, the rejected one and the one after the reload make three.
        QTRY_COMPARE(probes(), 3);
        QTest::qWait(200);
        secrets << session.authToken()->accessToken << session.authToken()->refreshToken;

        // A refused refresh and the log-out.
        f.server.respondNextOnce("auth/oauth/token", 400, R"({"error":"invalid_grant"})");
        awaitTask(session.refreshAuthToken(*session.authToken()));
        QTRY_VERIFY(!session.loggedIn());
        awaitTask(session.clearAuthTokenFromLocalStorage());
        QTest::qWait(50);

        // The handler is removed before the lock is taken: a message logged by this thread during
        // the checks would otherwise wait for a mutex the thread already holds.
        qInstallMessageHandler(previousHandler);
        QMutexLocker lock(&logMutex);
        // With no lines the loops below would pass without checking anything.
        QVERIFY2(!logLines.isEmpty(), "diagnostics were expected");
        for (const QString &line : std::as_const(logLines)) {
            for (const QString &secret : std::as_const(secrets)) {
                // Every line contains the empty string, so a missing token must fail here and not
                // be reported as a leak.
                QVERIFY(!secret.isEmpty());
                QVERIFY2(!line.contains(secret), qPrintable("secret in: " + line.left(60)));
            }
            // Basic credentials are Base64, so the plain search above would not find the client
            // secret inside such a header.
            QVERIFY2(!line.contains(QStringLiteral("Basic "), Qt::CaseInsensitive),
                     qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("Bearer "), Qt::CaseInsensitive),
                     qPrintable(line));
        }
    }
};

QTEST_MAIN(SessionSecretsTest)
#include "tst_session_secrets.moc"
