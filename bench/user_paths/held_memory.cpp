// What the signed-in window holds, in a process that is nothing but the window: a child process
// built the way main() builds the program (credential store in memory instead of the keychain),
// driven through commands on its standard input, over a demo server in a process of its own. The
// child reports /proc/self/status signed in before any search (the SEARCH tab's own first search
// is answered with no guests), and 0.5 s after the rows of a search with many guests are drawn.
// The floor program's memory at its first frame is taken between the runs. The window is shown
// the way this run's setup shows windows (window_kind.h), and so is the floor's.
//
//   parent: bench_user_paths held [runs] [registrations]
//   server: bench_user_paths held-serve <seed file> <event id>
//   window: bench_user_paths held-window   (reads "signin <server line>", "search", "quit")
//
// To see what the window holds: TALLIVO_BENCH_WRAP="heaptrack -o <file>" starts each window under
// that command, and the window ends without tearing down; TALLIVO_BENCH_SIGNED_IN_ONLY=1 ends the
// run signed in, before the search.
#include "allocator.h"
#include "app_context.h"
#include "app_window.h"
#include "demo_server.h"
#include "fake_credential_store.h"
#include "guest_answers.h"
#include "guest_results_model.h"
#include "net/http_client.h"
#include "platform/desktop_url_opener.h"
#include "platform/plugin_print_service.h"
#include "search_page_state.h"
#include "search_screen.h"
#include "services/app_config.h"
#include "services/auth_token_service.h"
#include "services/local_store.h"
#include "user_paths.h"
#include "window_kind.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace tallivo::bench {

namespace {

QByteArray statusLine(const char *what, const QByteArray &extra = {}) {
    return QByteArray(what) + memoryFields(procMemory()) + extra;
}

void answer(const QByteArray &line) {
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// The window's side: the program's parts over the server named in the sign-in line.
class HeldWindow {
public:
    bool signIn(const QList<QByteArray> &server);
    bool search();
    // The heap blocks of the records the search shows.
    qint64 recordBytes() const { return m_recordBytes; }

private:
    QObject *find(const QString &objectName) const { return m_view.find(objectName); }

    QTemporaryDir m_dir;
    AppConfig m_config;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<LocalStore> m_store;
    // As main() has it: the print plug-in and its libraries load at the first print.
    PluginPrintService m_printService;
    DesktopUrlOpener m_urlOpener;
    std::unique_ptr<AppContext> m_context;
    LoadedWindow m_view;
    int m_registrations = 0;
    qint64 m_recordBytes = 0;
};

bool HeldWindow::signIn(const QList<QByteArray> &server) {
    // baseUrl testBaseUrl caFile accessToken refreshToken registrations
    if (server.size() != 6 || !m_dir.isValid())
        return false;
    m_registrations = server[5].toInt();
    m_config = AppConfig::buildDefaults();
    m_config.prodBaseUrl = QString::fromUtf8(server[0]);
    m_config.testBaseUrl = QString::fromUtf8(server[1]);
    m_config.extraCaCertificates = {QString::fromUtf8(server[2])};
    const QString caFile = m_config.extraCaCertificates.constFirst();
    m_http = std::make_unique<HttpClient>(std::function<QList<QSslCertificate>()>(
        [caFile] { return QSslCertificate::fromPath(caFile, QSsl::Pem); }));
    m_store = std::make_unique<LocalStore>(
        std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")),
                                    QSettings::IniFormat),
        std::make_shared<FakeCredentialStore>());
    m_context = std::make_unique<AppContext>(ServiceContext{&m_config, m_store.get(), m_http.get()},
                                             &m_printService, &m_urlOpener);
    try {
        saveSession(m_context->services(), QString::fromUtf8(server[3]),
                    QString::fromUtf8(server[4]), CheckinMode::checkInAndOut,
                    EscortCheckinMode::manualSelection);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sign-in failed: %s\n", error.what());
        return false;
    }
    if (!loadProgramWindow(m_view, m_context.get()))
        return false;
    m_http->prepareInBackground(); // as main() does after the first frame
    // The menu is up with the CHECKIN tab, and the SEARCH tab's own first search has its (empty)
    // answer, whether or not that tab has been shown.
    const bool ready = waitUntil([this] {
        auto *state = qobject_cast<SearchPageState *>(find(QStringLiteral("searchPageState")));
        return find(QStringLiteral("scanField")) && (!state || !state->selectedEventId().isEmpty());
    });
    settle(1000);
    return ready;
}

bool HeldWindow::search() {
    QQuickItem *tab = findItemWithText(m_view.window()->contentItem(), QStringLiteral("SEARCH"));
    if (!tab)
        return false;
    clickItem(tab);
    QQuickItem *field = nullptr;
    QQuickItem *results = nullptr;
    if (!waitUntil([&] {
            QObject *searchField = find(QStringLiteral("searchField"));
            field = searchField ? searchField->property("field").value<QQuickItem *>() : nullptr;
            results = qobject_cast<QQuickItem *>(find(QStringLiteral("searchResults")));
            return field && results && results->isVisible();
        }))
        return false;
    clickItem(field);
    if (!waitUntil([field] { return field->hasActiveFocus(); }))
        return false;
    bool watching = false;
    FrameClock &frames = m_view.frames();
    const auto rows = [results] { return results->property("count").toInt(); };
    Relay relay(results, SIGNAL(countChanged()), [&] {
        if (rows() > 0 && !watching) {
            frames.watchNextFrame();
            watching = true;
        }
    });
    pressKey(m_view.window(), Qt::Key_Return);
    if (!waitUntil([&] { return watching && frames.watchedFrameShown(); }, 120000) ||
        rows() != m_registrations)
        return false;
    settle(500);
    if (auto *state = qobject_cast<SearchPageState *>(find(QStringLiteral("searchPageState"))))
        m_recordBytes = decoding::recordHeapBytes(state->guests()->guests());
    return true;
}

int driveWindowFromInput() {
    // Commands come in one at a time; every answer is one line on standard output.
    HeldWindow window;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        const QList<QByteArray> words = QByteArray(buffer).trimmed().split(' ');
        const QByteArray &command = words.constFirst();
        if (command == "signin") {
            if (!window.signIn(words.mid(1)))
                return 1;
            answer(statusLine("signed-in"));
        } else if (command == "search") {
            if (!window.search())
                return 1;
            QByteArray line =
                statusLine("searched", " records=" + QByteArray::number(window.recordBytes()));
            // What of it malloc holds freed: the same once free pages are given back.
            restartPeakFromLive();
            line += " TrimmedAnon=" + QByteArray::number(procMemory().anonymousKb);
            answer(line);
        } else if (command == "quit") {
            // Under a tool, end without tearing down, so that it sees what the window held.
            if (qEnvironmentVariableIsSet("TALLIVO_BENCH_WRAP")) {
                std::fflush(stdout);
                _exit(0);
            }
            return 0;
        } else {
            return 2;
        }
    }
    return 0;
}

// A child process with its standard input and output as a line channel.
class Child {
public:
    bool start(const QString &program, const QStringList &arguments) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }
    ~Child() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
    void send(const QByteArray &line) {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(10000);
    }
    // The next line, empty when the process ended or said nothing for that long.
    QByteArray readLine(int timeoutMs = 180000) {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(timeoutMs))
                return {};
        }
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
};

struct HeldRun {
    ProcMemory signedIn;
    ProcMemory searched;
    qint64 trimmedAnonKb = 0;
    qint64 recordBytes = 0;
};

bool heldRun(const QString &seedFile, const QString &eventId, int registrations, HeldRun *run) {
    const QString self = QCoreApplication::applicationFilePath();
    Child server;
    if (!server.start(self, {QStringLiteral("held-serve"), seedFile, eventId}))
        return false;
    const QByteArray where = server.readLine();
    if (where.split(' ').size() != 5) {
        std::fprintf(stderr, "the server process did not say where it listens\n");
        return false;
    }
    Child window;
    QStringList command =
        qEnvironmentVariable("TALLIVO_BENCH_WRAP").split(u' ', Qt::SkipEmptyParts);
    command << self << QStringLiteral("held-window");
    if (!window.start(command.takeFirst(), command))
        return false;
    window.send("signin " + where + ' ' + QByteArray::number(registrations));
    // A tool around the window may say things of its own first.
    QByteArray signedIn = window.readLine();
    while (!signedIn.isEmpty() && !signedIn.startsWith("signed-in "))
        signedIn = window.readLine();
    if (!signedIn.startsWith("signed-in ")) {
        std::fprintf(stderr, "the window did not sign in\n");
        return false;
    }
    if (qEnvironmentVariableIsSet("TALLIVO_BENCH_SIGNED_IN_ONLY")) {
        window.send("quit");
        std::fprintf(stderr, "stopped signed in, as asked\n");
        return false;
    }
    window.send("search");
    const QByteArray searched = window.readLine();
    if (!searched.startsWith("searched ")) {
        std::fprintf(stderr, "the window's search did not show its rows\n");
        return false;
    }
    window.send("quit");
    run->signedIn = memoryFromLine(signedIn);
    run->searched = memoryFromLine(searched);
    run->recordBytes = lineField(searched, "records");
    run->trimmedAnonKb = lineField(searched, "TrimmedAnon");
    return true;
}

int runHeldServer(const QString &seedFile, const QString &eventId) {
    return runServer(seedFile, [&eventId](demo::DemoServer &server) {
        // The SEARCH tab searches by itself when the menu comes up; that first answer finds
        // nobody, so that the window is measured signed in before any search.
        server.respondNextOnce(
            QStringLiteral("apiExtern/events/%1/visitors/search").arg(eventId).toUtf8(), 200,
            R"({"items":[]})");
    });
}

int runHeldMemory(int runs, int registrations, const WindowSetup &setup) {
    QTemporaryDir dir;
    QString eventId;
    const QString seedFile =
        writeSeedFile(dir.path(), seedWithRegistrations(registrations, &eventId));
    if (seedFile.isEmpty())
        return 1;
    std::printf("held: the signed-in window alone in its process, before and 0.5 s after a search "
                "of %d registrations; %d runs, each beside a start of the floor window; %s\n",
                registrations, runs, machineLoad().constData());
    MemorySeries signedIn, searched, floor;
    std::vector<double> trimmedAnon, recordsMb;
    for (int i = 0; i < runs; ++i) {
        // Window and floor take turns at going first.
        for (int k = 0; k < 2; ++k) {
            if ((i + k) % 2 == 0) {
                HeldRun run;
                if (!heldRun(seedFile, eventId, registrations, &run))
                    return 1;
                signedIn.add(run.signedIn);
                searched.add(run.searched);
                trimmedAnon.push_back(mib(run.trimmedAnonKb));
                recordsMb.push_back(mibOfBytes(run.recordBytes));
            } else {
                ProcMemory floorMemory;
                if (!startFloorProgram(setup, &floorMemory))
                    return 1;
                floor.add(floorMemory);
            }
        }
    }
    const auto row = [](const char *what, const MemorySeries &series) {
        std::printf("  %-21s %-24s %-24s %s\n", what,
                    describe(spreadOf(series.peak), "MiB").constData(),
                    describe(spreadOf(series.anonymous), "MiB").constData(),
                    describe(spreadOf(series.resident), "MiB").constData());
    };
    std::printf("                        peak (VmHWM)             anonymous (RssAnon)      "
                "resident (VmRSS)\n");
    row("signed in, no search:", signedIn);
    row("after the search:", searched);
    row("floor window:", floor);
    const Spread inPeak = spreadOf(signedIn.peak);
    const Spread outPeak = spreadOf(searched.peak);
    const Spread peakFloor = spreadOf(floor.peak);
    const Spread inAnon = spreadOf(signedIn.anonymous);
    const Spread outAnon = spreadOf(searched.anonymous);
    const Spread floorAnon = spreadOf(floor.anonymous);
    const Spread records = spreadOf(recordsMb);
    std::printf("  VmHWM / floor window's: signed in %.2f, after the search %.2f\n",
                inPeak.median / peakFloor.median, outPeak.median / peakFloor.median);
    std::printf("  anonymous after the search and malloc_trim: %s\n",
                describe(spreadOf(trimmedAnon), "MiB").constData());
    std::printf("  the records' own heap blocks: %s\n", describe(records, "MiB").constData());
    std::printf("  held anonymous / (floor window's anonymous + records) = %.2f\n",
                outAnon.median / (floorAnon.median + records.median));
    std::printf("  signed in / floor window (anonymous) = %.2f; the search keeps %.1f MiB over the "
                "signed-in window = %.2f x the records\n",
                inAnon.median / floorAnon.median, outAnon.median - inAnon.median,
                (outAnon.median - inAnon.median) / records.median);
    std::printf("  after the runs: %s\n", machineLoad().constData());
    return 0;
}

} // namespace

int runHeld(int argc, char **argv) {
    const QByteArray mode = argv[1];
    const auto argument = [&](int index, int fallback) {
        return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
    };
    if (mode == "held-serve" && argc == 4) {
        QCoreApplication app(argc, argv);
        return runHeldServer(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (mode != "held" && mode != "held-window") {
        std::fprintf(stderr, "usage: bench_user_paths held [runs] [registrations]\n");
        return 2;
    }
    // The window child inherits the parent's kind and display.
    const WindowSetup setup(requestedWindowKind().value_or(WindowKind::offscreen));
    if (!setup.ok())
        return 1;
    if (mode == "held") {
        QCoreApplication app(argc, argv);
        std::printf("%s\n", setup.heading().constData());
        return runHeldMemory(argument(2, 5), argument(3, 10000), setup);
    }
    tuneAllocator(); // as main() does
    QApplication::setOrganizationName(QStringLiteral("tallivo"));
    QApplication::setApplicationName(QStringLiteral("tallivo-scanner-bench"));
    QApplication app(argc, argv);
    setUpLikeMain();
    if (setup.kind() == WindowKind::real && !sendKeysThroughX())
        return 1;
    return driveWindowFromInput();
}

} // namespace tallivo::bench
