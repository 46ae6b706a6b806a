// A scan as the door sees it: the ticket text typed into "Scanner Input" of the real window, then
// Enter, until the frame that shows "Erfolg!" is on screen (automatic check-in/out of the main
// guest). Floor, in the same run: Enter in the floor window's field, a bare GET + POST of the same
// endpoints on one kept-alive QNetworkAccessManager, and the frame that shows the answer.
//
// As in a queue at the door, every scan is another guest: the server holds as many copies of one
// registration as the run scans, each with a ticket of its own. (One guest scanned again and
// again would gather a stay in the attendance list at each check-in, and the answers would grow
// with the run.)
//
// The demo server runs in a process of its own, as a real server is on another machine: its work
// is not done on the window's thread, so what the window draws while a request is on its way costs
// the scan no more than it would at a door. TALLIVO_BENCH_SERVER=inprocess serves from the
// window's own thread instead.
//
// Environment: TALLIVO_BENCH_FEEDBACK=off scans with the result sound and tint switched off;
// TALLIVO_BENCH_MARKS=1 prints each measured scan's start and end on CLOCK_MONOTONIC to stderr
// ("mark <what> <start s> <end s> <frames drawn meanwhile>"), so that a profile
// (perf record -k mono) can be cut to them.
#include "app_window.h"
#include "await_task.h"
#include "check_in_page_state.h"
#include "services/scan_feedback_settings_service.h"
#include "user_paths.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace tallivo::bench {

namespace {

// The registration every scanned guest is a copy of: a main guest with one escort, a badge and
// an internal note.
const std::string templateTicket = "Q7XK2M9P";

QString ticketCode(int guest) {
    return QStringLiteral("SCAN%1").arg(guest);
}

QString ticketText(int guest) {
    return QStringLiteral("https://t.example/checkin/") + ticketCode(guest);
}

// The bundled seed with `count` copies of the template registration, tickets SCAN0 upwards; null
// when the template is not in it.
OrderedJson seedWithGuests(int count) {
    OrderedJson seed = bundledSeed();
    if (seed.is_null())
        return nullptr;
    OrderedJson &registrations = seed["produktiv"]["registrations"];
    OrderedJson original;
    for (const OrderedJson &registration : registrations) {
        if (registration.value("ticketCode", std::string()) == templateTicket)
            original = registration;
    }
    if (original.is_null())
        return nullptr;
    for (int i = 0; i < count; ++i) {
        OrderedJson copy = original;
        copy["id"] = "reg-scan" + std::to_string(i);
        copy["ticketCode"] = ticketCode(i).toStdString();
        registrations.push_back(std::move(copy));
    }
    return seed;
}

// For a profile: the span from start to end (nowMs() readings) on the kernel's monotonic clock.
void printMark(const char *what, double startMs, double endMs, int frames) {
    static const bool wanted = qEnvironmentVariableIsSet("TALLIVO_BENCH_MARKS");
    if (!wanted)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double offset = double(now.tv_sec) + double(now.tv_nsec) / 1e9 - nowMs() / 1e3;
    std::fprintf(stderr, "mark %s %.6f %.6f %d\n", what, offset + startMs / 1e3,
                 offset + endMs / 1e3, frames);
}

// One scan: its time from Enter to the frame that shows the outcome, and the CPU time this process
// spent meanwhile. ms < 0: the scan failed.
struct ScanTime {
    double ms = -1;
    CpuTime cpu;
};

// Enter in the real window until the success view's first frame.
ScanTime scanThroughWindow(AppWindow &app, CheckInPageState *state, int guest) {
    auto *field = qobject_cast<QQuickItem *>(app.find(QStringLiteral("scanField")));
    if (!activate(app.window(), field->property("field").value<QQuickItem *>())) {
        std::fprintf(stderr, "the scan field lost the focus\n");
        return {};
    }
    const QString text = ticketText(guest);
    typeText(app.window(), text);
    if (!waitUntil([field, text] { return field->property("text").toString() == text; })) {
        std::fprintf(stderr, "the typed text did not arrive\n");
        return {};
    }
    settle(20);

    FrameClock &frames = app.frames();
    bool cleared = !state->showsSuccess();
    bool watching = false;
    const auto connection = QObject::connect(state, &CheckInPageState::viewChanged, state, [&] {
        if (!state->showsSuccess()) {
            cleared = true;
        } else if (cleared && !watching) {
            frames.watchNextFrame();
            watching = true;
        }
    });
    const int framesBefore = frames.frames();
    const CpuTime cpuAtStart = cpuNow();
    const double start = nowMs();
    pressKey(app.window(), Qt::Key_Return);
    const bool shown =
        waitUntil([&] { return state->showsError() || (watching && frames.watchedFrameShown()); });
    QObject::disconnect(connection);
    if (!shown || state->showsError()) {
        std::fprintf(stderr, "scan did not succeed: %s\n", qPrintable(state->errorMessage()));
        return {};
    }
    const double end = frames.watchedFrameMs();
    printMark("window", start, end, frames.frames() - framesBefore);
    return {end - start, frames.watchedFrameCpu() - cpuAtStart};
}

// The floor's network part: GET the visitor, then POST the check-in or check-out it calls for.
class BareCheckIn {
public:
    BareCheckIn(AppWindow &app, const QString &caCertificateFile)
        : m_base(app.fixture().config.prodBaseUrl + QStringLiteral("apiExtern/events/visitors/"))
        , m_authorization("Bearer " + app.accessToken().toUtf8()) {
        m_ssl = QSslConfiguration::defaultConfiguration();
        m_ssl.addCaCertificates(QSslCertificate::fromPath(caCertificateFile, QSsl::Pem));
    }

    void run(int guest, std::function<void(bool)> done) {
        const QString visitor = ticketCode(guest);
        QNetworkReply *get = m_nam.get(request(visitor + QStringLiteral("/checkin"),
                                               "application/x-www-form-urlencoded; charset=utf-8"));
        QObject::connect(get, &QNetworkReply::finished, get, [this, get, done, visitor] {
            get->deleteLater();
            const QJsonObject info = QJsonDocument::fromJson(get->readAll()).object();
            if (get->error() != QNetworkReply::NoError || info.isEmpty())
                return done(false);
            const bool present = info.value(QStringLiteral("mainGuestCheckedIn")).toBool() &&
                                 !info.value(QStringLiteral("mainGuestCheckedOut")).toBool();
            const QByteArray mainGuest =
                R"({"mainGuest":true,"escortPerson":null,"escortPersonNumber":null})";
            const QByteArray body = R"({"printLabels":true,"internalNote":"","checkinDate":)" +
                                    QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                                    R"(,"checkinGuests":[)" + (present ? QByteArray() : mainGuest) +
                                    R"(],"checkoutGuests":[)" +
                                    (present ? mainGuest : QByteArray()) + "]}";
            QNetworkReply *post = m_nam.post(
                request(visitor + QStringLiteral("/checkInOut"), "application/json; charset=utf-8"),
                body);
            QObject::connect(post, &QNetworkReply::finished, post, [post, done] {
                post->deleteLater();
                post->readAll();
                done(post->error() == QNetworkReply::NoError);
            });
        });
    }

private:
    QNetworkRequest request(const QString &suffix, const QByteArray &contentType) const {
        QNetworkRequest request(QUrl(m_base + suffix));
        request.setSslConfiguration(m_ssl);
        request.setRawHeader("authorization", m_authorization);
        request.setRawHeader("content-type", contentType);
        return request;
    }

    QNetworkAccessManager m_nam;
    QString m_base;
    QByteArray m_authorization;
    QSslConfiguration m_ssl;
};

// Enter in the floor window, the bare requests, and the frame that shows their outcome.
ScanTime scanThroughFloor(LoadedWindow &floor, BareCheckIn &bare, int guest) {
    QQuickWindow *window = floor.window();
    auto *field = qobject_cast<QQuickItem *>(floor.find(QStringLiteral("floorField")));
    window->setProperty("result", QString());
    QMetaObject::invokeMethod(field, "clear");
    if (!activate(window, field)) {
        std::fprintf(stderr, "the floor field has no focus\n");
        return {};
    }
    const QString text = ticketText(guest);
    typeText(window, text);
    if (!waitUntil([field, text] { return field->property("text").toString() == text; })) {
        std::fprintf(stderr, "the typed text did not arrive\n");
        return {};
    }
    settle(20);

    struct Outcome {
        bool answered = false;
        bool ok = false;
    };
    auto outcome = std::make_shared<Outcome>();
    FrameClock *frames = &floor.frames();
    Relay relay(field, SIGNAL(accepted()), [&bare, guest, outcome, window, frames] {
        bare.run(guest, [outcome, window, frames](bool ok) {
            outcome->answered = true;
            outcome->ok = ok;
            window->setProperty("result", QStringLiteral("Erfolg!"));
            frames->watchNextFrame();
        });
    });
    const int framesBefore = frames->frames();
    const CpuTime cpuAtStart = cpuNow();
    const double start = nowMs();
    pressKey(window, Qt::Key_Return);
    const bool shown = waitUntil([&] { return outcome->answered && frames->watchedFrameShown(); });
    if (!shown || !outcome->ok) {
        std::fprintf(stderr, "the floor's GET + POST failed\n");
        return {};
    }
    const double end = frames->watchedFrameMs();
    printMark("floor", start, end, frames->frames() - framesBefore);
    return {end - start, frames->watchedFrameCpu() - cpuAtStart};
}

// The network part alone, for reference: how much of the floor is the wire.
double bareRequestsAlone(BareCheckIn &bare, int guest) {
    auto outcome = std::make_shared<std::pair<double, bool>>(0, false);
    const double start = nowMs();
    bare.run(guest, [outcome](bool ok) { *outcome = {nowMs(), ok}; });
    if (!waitUntil([outcome] { return outcome->first > 0; }) || !outcome->second)
        return -1;
    return outcome->first - start;
}

} // namespace

int runScan(int runs) {
    const bool ownServer = qgetenv("TALLIVO_BENCH_SERVER") != "inprocess";
    constexpr int warmRuns = 3;
    // A guest for every scan: the window's, the floor's and the bare requests'.
    const QTemporaryDir seedDir;
    const QString seedFile = writeSeedFile(seedDir.path(), seedWithGuests(2 * warmRuns + 3 * runs));
    if (seedFile.isEmpty())
        return 1;
    ServerChild serverChild; // outlives the window
    if (ownServer && !serverChild.start(seedFile))
        return 1;
    demo::DemoServerOptions options;
    options.seedFile = seedFile;
    AppWindow app(options);
    if (!app.start(CheckinMode::checkInAndOut, EscortCheckinMode::mainGuestOnly,
                   serverChild.server()))
        return 1;
    auto *state = findObjectOfType<CheckInPageState>(app.window()->contentItem());
    LoadedWindow floor;
    if (!state || !loadFloorWindow(floor, QStringLiteral("qrc:/bench/FloorWindow.qml"))) {
        std::fprintf(stderr, "no check-in screen or no floor window\n");
        return 1;
    }
    const bool feedback = qgetenv("TALLIVO_BENCH_FEEDBACK") != "off";
    if (!feedback) {
        ScanFeedbackSettingsService settings(app.fixture().services());
        awaitTask(settings.setResultSound(false));
        awaitTask(settings.setResultTint(false));
    }
    BareCheckIn bare(app, ownServer ? serverChild.server()->caCertificateFile
                                    : app.fixture().server.caCertificateFile());
    std::printf(
        "scan: Enter in \"Scanner Input\" until the frame showing \"Erfolg!\" (automatic\n"
        "check-in/out of the main guest: GET + POST), result sound and tint %s, server %s,\n"
        "%d runs each, interleaved, every scan another guest; %s\n"
        "  renderer: %s\n",
        feedback ? "on" : "off", ownServer ? "in a process of its own" : "in this process", runs,
        machineLoad().constData(), app.frames().renderer().constData());

    // Warm both paths: TLS sessions, connections, QML caches, glyphs.
    int guest = 0;
    for (int i = 0; i < warmRuns; ++i) {
        if (scanThroughWindow(app, state, guest++).ms < 0 ||
            scanThroughFloor(floor, bare, guest++).ms < 0)
            return 1;
    }
    struct Series {
        std::vector<double> ms, threadCpu, processCpu;
        void add(const ScanTime &scan) {
            ms.push_back(scan.ms);
            threadCpu.push_back(scan.cpu.thread);
            processCpu.push_back(scan.cpu.process);
        }
    };
    Series window, floorScans;
    std::vector<double> wireMs;
    for (int i = 0; i < runs; ++i) {
        // The three take turns at going first.
        for (int k = 0; k < 3; ++k) {
            const int which = (i + k) % 3;
            if (which == 2) {
                const double ms = bareRequestsAlone(bare, guest++);
                if (ms < 0)
                    return 1;
                wireMs.push_back(ms);
                continue;
            }
            const ScanTime scan = which == 0 ? scanThroughWindow(app, state, guest++)
                                             : scanThroughFloor(floor, bare, guest++);
            if (scan.ms < 0)
                return 1;
            (which == 0 ? window : floorScans).add(scan);
        }
    }
    const Spread a = spreadOf(window.ms);
    const Spread b = spreadOf(floorScans.ms);
    std::printf("  program's window:                        %s\n",
                describe(a, "ms", 2).constData());
    std::printf("  floor (floor window + bare GET + POST):  %s\n",
                describe(b, "ms", 2).constData());
    std::printf("  ratio of medians:                        %.2f\n", a.median / b.median);
    std::printf("  for reference, the bare GET + POST alone: %s\n",
                describe(spreadOf(wireMs), "ms", 2).constData());
    // Where a host runs the threads of one process on one core, a scan takes about as long as
    // the CPU time its process spends on it: the GUI thread's share tells what the window adds.
    const auto cpuLine = [](const char *what, const std::vector<double> &windowCpu,
                            const std::vector<double> &floorCpu) {
        const Spread w = spreadOf(windowCpu);
        const Spread f = spreadOf(floorCpu);
        std::printf("  CPU per scan, %-26s window %s, floor %s, ratio %.2f\n", what,
                    describe(w, "ms", 2).constData(), describe(f, "ms", 2).constData(),
                    w.median / f.median);
    };
    cpuLine("GUI thread:", window.threadCpu, floorScans.threadCpu);
    cpuLine("this process (all threads):", window.processCpu, floorScans.processCpu);
    std::printf("  after the runs: %s\n", machineLoad().constData());
    return 0;
}

} // namespace tallivo::bench
