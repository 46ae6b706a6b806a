/*
 * Starts the Qt Quick tests of the check-in page with a CheckInFixture behind them. Setup builds
 * the fixture once an engine exists and publishes it to QML, where a test hands its objects to the
 * page, arranges the server's next answers, and then reads back the requests and print jobs. The
 * QML-facing class passes calls on and keeps no state beyond the fixture, so tests in one file
 * share what is recorded there.
 */
#include "../app/checkin_fixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(TallivoScannerPlugin)

using namespace tallivo;
using namespace tallivo::checkin_test;

// What the QML tests reach as `fixture`: the shared parts for the page, and the demo server.
class QmlCheckInFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(tallivo::AppContext *context READ context CONSTANT)
    Q_PROPERTY(tallivo::AuthCheckState *authCheck READ authCheck CONSTANT)
    Q_PROPERTY(tallivo::SnackbarManagerState *snackbarManager READ snackbarManager CONSTANT)
    // Where the views are saved as pictures for people to look at; empty: not saved.
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    QString screenshotDir() const { return qEnvironmentVariable("TALLIVO_SCREENSHOT_DIR"); }
    AppContext *context() const { return m_fixture.app.context(); }
    AuthCheckState *authCheck() { return &m_fixture.authCheck; }
    SnackbarManagerState *snackbarManager() { return &m_fixture.snackbar; }

    // Setup publishes the fixture without looking at ok, so a test has to ask here before it
    // relies on the server.
    Q_INVOKABLE bool isReady() const { return m_fixture.ok; }
    Q_INVOKABLE void respondNextOnce(const QString &path, int status, const QString &body) {
        m_fixture.server.respondNextOnce(path.toUtf8(), status, body.toUtf8());
    }
    Q_INVOKABLE void delayNextOnce(const QString &path, int milliseconds) {
        m_fixture.server.delayNextOnce(path.toUtf8(), milliseconds);
    }
    Q_INVOKABLE void clearRequests() { m_fixture.server.clearRequests(); }
    Q_INVOKABLE int requestCount(const QString &pathSuffix) const {
        return int(m_fixture.requestsTo(pathSuffix.toUtf8()).size());
    }
    // The body of the last request to the path, as text.
    Q_INVOKABLE QString lastBody(const QString &pathSuffix) const {
        const auto requests = m_fixture.requestsTo(pathSuffix.toUtf8());
        // An empty text stands both for no request and for a request without a body;
        // requestCount() tells the two apart.
        return requests.isEmpty() ? QString() : QString::fromUtf8(requests.last().body);
    }
    Q_INVOKABLE int printJobCount() const { return int(m_fixture.printed().size()); }

private:
    CheckInFixture m_fixture;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    // Qt Quick Test calls this once for each QML test file, with a new engine each time, so no
    // fixture state passes from file to file.
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_fixture = std::make_unique<QmlCheckInFixture>();
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }
    // Setup itself outlives the application object, so the fixture is destroyed here, while the
    // application still exists.
    void cleanupTestCase() { m_fixture.reset(); }

private:
    std::unique_ptr<QmlCheckInFixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(checkin, Setup)
#include "tst_qml_checkin.moc"
