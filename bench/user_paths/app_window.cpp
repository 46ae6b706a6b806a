/*
 * Brings the check-in program's window up inside the benchmark, signed in and ready to scan, and
 * provides the servers and floor windows measured with it. The demo server runs in this process or
 * in a child started from the same executable, which reports its addresses and tokens on one line
 * of standard output. AppWindow::start() depends on its order: fixture, optional switch to the
 * child server, stored session, window, then keyboard focus. Failures are reported on stderr and
 * returned as false, an empty path or a non-zero exit status.
 */
#include "app_window.h"

#include "app_context.h"
#include "await_task.h"
#include "entities/auth_token.h"
#include "resources.h"
#include "services/auth_token_service.h"
#include "services/scan_feedback_settings_service.h"
#include "services/scanner_settings_service.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace tallivo::bench {

void setUpLikeMain() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Qt Quick Controls takes its style when the QML importing it is first loaded, so this has to
    // come before any window.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    for (const QString &font : loadBundledFonts())
        std::fprintf(stderr, "Font not loaded: %s\n", qPrintable(font));
    // Set after the bundled fonts are loaded, so that the family name can resolve to one of them.
    QApplication::setFont(QFont(QString::fromLatin1(kInterfaceFontFamily)));
}

bool loadProgramWindow(LoadedWindow &view, AppContext *context) {
    return view.load(QUrl(QStringLiteral("qrc:/qt/qml/TallivoScanner/Main.qml")),
                     {{QStringLiteral("appContext"), QVariant::fromValue(context)}});
}

bool loadFloorWindow(LoadedWindow &view, const QString &qmlFile) {
    if (!view.load(QUrl(qmlFile)))
        return false;
    // Beside the program's window, not over it: on a real screen a covered window may not draw.
    view.window()->setPosition(view.window()->width() + 40, 0);
    return true;
}

bool startFloorProgram(const WindowSetup &setup, ProcMemory *memory) {
    // The memory is filled in even when the start failed, so callers must look at the result
    // before using it.
    const FirstFrame start = startUntilFirstFrame(
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_floor_window"),
        setup.childEnvironment() +
            QStringList{QStringLiteral("TALLIVO_SCANNER_EXIT_AFTER_FIRST_FRAME=1")});
    *memory = memoryFromLine(start.line);
    return start.ok;
}

void saveSession(const ServiceContext &services, const QString &accessToken,
                 const QString &refreshToken, CheckinMode checkinMode,
                 EscortCheckinMode escortMode) {
    // The store has to be open before the two services below write to it.
    awaitTask(services.store->open());
    // The lifetime is given twice, as 86400 seconds and as the moment that many seconds from now,
    // so the two must be changed together.
    awaitTask(AuthTokenService(services).saveAuthToken(
        AuthToken{accessToken, refreshToken, 86400, QDateTime::currentDateTime().addSecs(86400)}));
    awaitTask(ScannerSettingsService(services).setScannerSettings({checkinMode, escortMode}));
}

int runServer(const QString &seedFile, const std::function<void(demo::DemoServer &)> &prepare) {
    demo::DemoServerOptions options;
    options.seedFile = seedFile;
    demo::DemoServer server(options);
    if (!server.start(0))
        return 1;
    // Runs before the line is printed, so the parent cannot reach a server that is only half set
    // up.
    if (prepare)
        prepare(server);
    const auto tokens = server.issueTokens(QStringLiteral("einlass@tallivo.example"), 86400);
    // Read by the benchmark through a pipe; a demo server's token, never shown.
    std::printf("%s %s %s %s %s\n", qPrintable(server.baseUrl().toString()),
                qPrintable(server.testBaseUrl().toString()), qPrintable(server.caCertificateFile()),
                qPrintable(tokens.first), qPrintable(tokens.second));
    // Output to a pipe is buffered in full, and exec() below does not return while serving;
    // without the flush the parent would wait for a line that never leaves this process.
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&input] {
        char buffer[256];
        // Input bytes are read and dropped; 0 means the parent closed its end or died. A closed
        // pipe stays readable, so the notifier is switched off to keep it from firing again before
        // the loop ends.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

OrderedJson bundledSeed() {
    QFile bundled(QStringLiteral(":/tallivo-demo/seed.json"));
    if (!bundled.open(QIODevice::ReadOnly))
        return nullptr;
    // Exceptions are turned off, so malformed text gives a discarded value, which is not an object
    // and becomes null like a missing file.
    OrderedJson seed = OrderedJson::parse(bundled.readAll().toStdString(), nullptr, false);
    return seed.is_object() ? seed : nullptr;
}

QString writeSeedFile(const QString &dir, const OrderedJson &seed) {
    // A null seed, as bundledSeed() returns on failure, becomes empty text and is refused below
    // before any file is opened.
    const QByteArray text =
        seed.is_object() ? QByteArray::fromStdString(seed.dump()) : QByteArray();
    const QString path = QDir(dir).filePath(QStringLiteral("seed.json"));
    QFile file(path);
    // A short write counts as a failure too, so a returned path means that write() accepted the
    // whole text.
    if (text.isEmpty() || dir.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(text) != text.size()) {
        std::fprintf(stderr, "cannot write the seed\n");
        return {};
    }
    return path;
}

ServerChild::~ServerChild() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the server stops when its input closes
    // A server still running 10 s after its input closed is killed, so that it does not outlive
    // the benchmark.
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

bool ServerChild::start(const QString &seedFile) {
    // The child's messages go straight to this process's stderr, while its stdout stays readable
    // here for the line with the addresses.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("serve"),
                     seedFile.isEmpty() ? QStringLiteral(":/tallivo-demo/seed.json") : seedFile});
    if (!m_process.waitForStarted(10000)) {
        std::fprintf(stderr, "the server process did not start\n");
        return false;
    }
    QByteArray line;
    // The line can come in several pieces. The loop ends at the newline, when the child exits, or
    // after 120 s without output.
    while (!line.contains('\n') && m_process.waitForReadyRead(120000))
        line += m_process.readAll();
    // The fields are taken by position, in the order runServer() prints them: base URL, test URL,
    // certificate file, access token, refresh token. Empty output splits into one empty field and
    // is rejected by the count; a space inside a value would break it as well.
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 5) {
        std::fprintf(stderr, "the server process did not say where it listens\n");
        return false;
    }
    m_server = ServerProcess{QUrl(QString::fromUtf8(fields[0])), QUrl(QString::fromUtf8(fields[1])),
                             QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3]),
                             QString::fromUtf8(fields[4])};
    return true;
}

AppWindow::AppWindow(demo::DemoServerOptions options)
    : m_fixture(std::move(options)) {}

bool AppWindow::start(CheckinMode checkinMode, EscortCheckinMode escortMode,
                      const ServerProcess *server) {
    // The fixture starts even when a server process is given, because its store, print service and
    // URL opener are used in both cases.
    if (!m_fixture.start())
        return false;
    if (server) {
        testing::AppFixture &f = m_fixture;
        f.config.prodBaseUrl = server->baseUrl.toString();
        f.config.testBaseUrl = server->testBaseUrl.toString();
        f.config.extraCaCertificates = {server->caCertificateFile};
        f.http = std::make_unique<HttpClient>(
            QSslCertificate::fromPath(server->caCertificateFile, QSsl::Pem));
        f.appContext = std::make_unique<AppContext>(
            ServiceContext{&f.config, f.store.get(), f.http.get()}, &f.printService, &f.urlOpener);
    }
    try {
        // The tokens come from whichever server the window will talk to.
        const auto tokens =
            server ? qMakePair(server->accessToken, server->refreshToken)
                   : m_fixture.server.issueTokens(QStringLiteral("einlass@tallivo.example"), 86400);
        m_accessToken = tokens.first;
        // Saved before the window loads, so that it comes up signed in and in the requested modes.
        saveSession(m_fixture.services(), tokens.first, tokens.second, checkinMode, escortMode);
        // No run depends on the repeat guard, which holds back a ticket scanned again within its
        // seconds; sound and tint stay as a door has them.
        awaitTask(ScanFeedbackSettingsService(m_fixture.services()).setRepeatGuardSeconds(0));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sign-in failed: %s\n", error.what());
        return false;
    }

    if (!loadProgramWindow(m_view, m_fixture.context()))
        return false;
    QObject *field = nullptr;
    // The tab is built while the event loop runs, so the field is looked up again at each check,
    // for up to the default 20 s.
    if (!waitUntil([&] {
            field = find(QStringLiteral("scanField"));
            return field != nullptr;
        })) {
        std::fprintf(stderr, "the CHECKIN tab did not come up\n");
        return false;
    }
    // Started with a stored session, the window leaves the keyboard focus on its content item,
    // not in the scan field: the user clicks the field once, as here.
    if (!field->property("fieldFocused").toBool())
        clickItem(field->property("field").value<QQuickItem *>());
    // The focus change is awaited rather than assumed, since keys sent before it would miss the
    // scan field.
    const bool ready = waitUntil([field] { return field->property("fieldFocused").toBool(); });
    if (!ready)
        std::fprintf(stderr, "the scan field took no focus\n");
    return ready;
}

} // namespace tallivo::bench
