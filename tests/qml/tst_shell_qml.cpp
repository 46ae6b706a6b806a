// Qt Quick Test runner for the shell's views, with a demo server behind every test.
#include "await_task.h"
#include "shell_test_support.h"

#include "resources.h"
#include "services/auth_token_service.h"

#include <QQmlContext>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <qcorotask.h>

Q_IMPORT_QML_PLUGIN(TallivoScannerPlugin)

namespace tallivo::testing {

// Gives a test an application context with its own server and store. Null means that the fixture
// did not start, and then nothing is added to m_fixtures. Contexts handed out earlier stay alive,
// as this method removes no fixture.
QObject *ShellTestSupport::freshContext() {
    auto fixture = std::make_unique<AppFixture>();
    if (!fixture->start())
        return nullptr;
    m_fixtures.push_back(std::move(fixture));
    QObject *context = current().context();
    // The fixture owns the context through a unique_ptr. QML would otherwise take a parentless
    // object returned from a method call as its own, and the garbage collector could delete it a
    // second time.
    QQmlEngine::setObjectOwnership(context, QQmlEngine::CppOwnership);
    return context;
}

// Stores a session that the program would find at its start. The tokens come from the current demo
// server itself, and 86400 seconds match the expiry one day ahead. The save is awaited, so the
// session is in place when this returns.
void ShellTestSupport::storeValidSession() {
    const auto [access, refresh] =
        current().server.issueTokens(QStringLiteral("einlass@tallivo.example"));
    awaitTask(AuthTokenService(current().services())
                  .saveAuthToken(
                      AuthToken{access, refresh, 86400, QDateTime::currentDateTime().addDays(1)}));
}

int ShellTestSupport::requestCount(const QString &pathSuffix) const {
    int count = 0;
    for (const demo::RecordedRequest &request : current().server.requests())
        count += request.path.endsWith(pathSuffix.toUtf8()) ? 1 : 0;
    return count;
}

// Goes on after a match, so the last matching request in the list wins; without a match the text
// stays empty.
QString ShellTestSupport::lastRequestBody(const QString &pathSuffix) const {
    QString body;
    for (const demo::RecordedRequest &request : current().server.requests()) {
        if (request.path.endsWith(pathSuffix.toUtf8()))
            body = QString::fromUtf8(request.body);
    }
    return body;
}

void ShellTestSupport::respondNextOnce(const QString &path, int status, const QString &body) {
    current().server.respondNextOnce(path.toUtf8(), status, body.toUtf8());
}

void ShellTestSupport::delayNextOnce(const QString &path, int milliseconds) {
    current().server.delayNextOnce(path.toUtf8(), milliseconds);
}

QVariantList ShellTestSupport::openedUrls() const {
    QVariantList urls;
    for (const QUrl &url : current().urlOpener.opened)
        urls << url.toString();
    return urls;
}

QString ShellTestSupport::storedDomain() const {
    // A missing key and a stored empty domain both give an empty text.
    return current().store->getString(QStringLiteral("current_domain")).value_or(QString());
}

QString ShellTestSupport::prodBaseUrl() const {
    return current().config.prodBaseUrl;
}

QString ShellTestSupport::testBaseUrl() const {
    return current().config.testBaseUrl;
}

} // namespace tallivo::testing

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        QStandardPaths::setTestModeEnabled(true);
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; the
        // fonts below need the application object, which exists by now.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        tallivo::loadBundledFonts();
    }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Each QML test file has its own engine and so gets its own ShellTestSupport, with no
        // fixtures from another file.
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"),
                                                  new tallivo::testing::ShellTestSupport(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_shell_qml, Setup)
#include "tst_shell_qml.moc"
