/*
 * Starts the Qt Quick search tests over one SearchFixture, which Setup owns and starts before any
 * QML sees it. The views get the fixture's context, auth check and snackbar manager as context
 * properties, while the tests steer and question the same fixture through DemoControl, published
 * as `demo`. A test therefore sets up an answer, works the view, and then looks at the requests,
 * stored values or printouts that came of it.
 */
#include "../app/search_fixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// The QML module is linked in statically; without this line its plug-in is not registered and the
// tests' import of it can fail.
Q_IMPORT_QML_PLUGIN(TallivoScannerPlugin)

using tallivo::testing::SearchFixture;

// What the Qt Quick tests ask of the demo server and the store.
class DemoControl : public QObject {
    Q_OBJECT
public:
    explicit DemoControl(SearchFixture *fixture)
        : m_fixture(fixture) {}

    Q_INVOKABLE void clearRequests() { m_fixture->server.clearRequests(); }
    Q_INVOKABLE void respondNextOnce(const QString &path, int status, const QString &body) {
        m_fixture->server.respondNextOnce(path.toUtf8(), status, body.toUtf8());
    }
    // Lets a test look at the view while its request is unanswered: hold the path, trigger the
    // request, wait for heldCount() to rise, then call releaseHeld().
    Q_INVOKABLE void holdNextOnce(const QString &path) {
        m_fixture->server.holdNextOnce(path.toUtf8());
    }
    Q_INVOKABLE void releaseHeld() { m_fixture->server.releaseHeld(); }
    Q_INVOKABLE int heldCount() const { return m_fixture->server.heldCount(); }
    Q_INVOKABLE int requestCount(const QString &pathSuffix) const {
        return int(m_fixture->requestsTo(pathSuffix.toUtf8()).size());
    }
    Q_INVOKABLE QString lastRequestPath(const QString &pathSuffix) const {
        const auto found = m_fixture->requestsTo(pathSuffix.toUtf8());
        return found.isEmpty() ? QString() : QString::fromUtf8(found.last().path);
    }
    Q_INVOKABLE QVariant lastRequestBody(const QString &pathSuffix) const {
        const auto found = m_fixture->requestsTo(pathSuffix.toUtf8());
        // The invalid QVariant reaches QML as undefined, so a test can tell a missing request from
        // one with a JSON body.
        return found.isEmpty() ? QVariant() : SearchFixture::json(found.last().body);
    }
    // Waits for the store to open before reading. A missing key gives a marker text, because a
    // null QString and a stored empty one would look the same in QML.
    Q_INVOKABLE QString stored(const QString &key) const {
        tallivo::awaitTask(m_fixture->store->open());
        return m_fixture->store->getString(key).value_or(QStringLiteral("<absent>"));
    }
    Q_INVOKABLE void removeStored(const QString &key) {
        tallivo::awaitTask(m_fixture->store->remove(key));
    }
    Q_INVOKABLE int printedCount() const { return int(m_fixture->printService.printed.size()); }

private:
    SearchFixture *m_fixture;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    // Runs before any engine exists, so that standard paths already point to the test locations
    // when start() builds its parts, not to the user's own data.
    void applicationAvailable() { QStandardPaths::setTestModeEnabled(true); }

    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Must come before the properties below, which take their pointers from the started
        // fixture. A failure ends the process, as no test could give a meaningful result without
        // the server.
        if (!m_fixture.start())
            qFatal("The demo server did not start");
        m_control = std::make_unique<DemoControl>(&m_fixture);
        engine->rootContext()->setContextProperty(QStringLiteral("testContext"),
                                                  m_fixture.context());
        engine->rootContext()->setContextProperty(QStringLiteral("testAuthCheck"),
                                                  m_fixture.authCheck.get());
        engine->rootContext()->setContextProperty(QStringLiteral("testSnackbar"),
                                                  &m_fixture.snackbarManager);
        engine->rootContext()->setContextProperty(QStringLiteral("demo"), m_control.get());
    }

private:
    SearchFixture m_fixture;
    // Declared after m_fixture and so destroyed before it, since DemoControl keeps a bare pointer
    // to the fixture.
    std::unique_ptr<DemoControl> m_control;
};

QUICK_TEST_MAIN_WITH_SETUP(search, Setup)

#include "tst_search_qml.moc"
