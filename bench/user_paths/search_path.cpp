// A search with many results as the user sees it: Enter in the search field of the program's window
// until the first frame that draws the result rows, with the process's peak and held memory as
// the kernel counts them; the demo server runs in a process of its own. Floors in the same run:
// the same POST on a kept-alive QNetworkAccessManager (the warm floor: the wire and the server,
// nothing of the client's), and by curl when it is installed (a new process and TLS handshake
// each time); the floor program's memory at its first frame. The window's time over the warm
// floor is what the client itself adds.
#include "guest_answers.h"
#include "guest_results_model.h"
#include "search_page_state.h"
#include "search_screen.h"
#include "user_paths.h"
#include "window_kind.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

namespace tallivo::bench {

namespace {

// Memory in MiB.
struct WindowRun {
    double ms = -1;
    double peakOverBeforeMb = 0;
    double heldOverBeforeMb = 0;
    double aliveOverBeforeMb = 0;
    double recordsMb = 0;
    ProcMemory before;
    ProcMemory peak; // its peakKb: the process's VmHWM by the frame with the rows
    ProcMemory after;
};

WindowRun searchThroughWindow(SearchScreen &screen) {
    WindowRun run;
    if (!screen.emptyList()) {
        std::fprintf(stderr, "could not empty the result list\n");
        return run;
    }
    FrameClock &frames = screen.app().frames();
    // Freed memory that malloc still holds would hide the peak: the reading before starts from
    // what is alive.
    const bool peakReset = restartPeakFromLive();
    const ProcMemory before = procMemory();
    bool watching = false;
    Relay relay(screen.results(), SIGNAL(countChanged()), [&] {
        if (screen.shownRows() > 0 && !watching) {
            frames.watchNextFrame();
            watching = true;
        }
    });
    const double start = nowMs();
    pressKey(screen.app().window(), Qt::Key_Return);
    const bool shown = waitUntil([&] { return watching && frames.watchedFrameShown(); }, 120000);
    const double end = frames.watchedFrameMs();
    QQuickItem *firstRow = nullptr;
    QMetaObject::invokeMethod(screen.results(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, firstRow),
                              Q_ARG(int, 0));
    if (!shown || screen.shownRows() != screen.registrations() || !firstRow) {
        std::fprintf(stderr, "the search did not draw its rows (%d shown)\n", screen.shownRows());
        return run;
    }
    run.ms = end - start;
    run.before = before;
    run.peak = procMemory();
    run.peakOverBeforeMb = peakReset ? mib(run.peak.peakKb - before.residentKb) : 0;
    settle(500);
    run.after = procMemory();
    run.heldOverBeforeMb = mib(run.after.residentKb - before.residentKb);
    if (auto *state =
            qobject_cast<SearchPageState *>(screen.app().find(QStringLiteral("searchPageState"))))
        run.recordsMb = mibOfBytes(decoding::recordHeapBytes(state->guests()->guests()));
    // What malloc keeps after a free is held from the system all the same; what is left after a
    // trim is alive.
    restartPeakFromLive();
    run.aliveOverBeforeMb = mib(procMemory().residentKb - before.residentKb);
    return run;
}

// The program's last search request as the server recorded it.
struct Replay {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<QSslCertificate> ca;
    QString caFile;
};

// The POST the search screen sends for all guests of the event, to the server process.
Replay searchRequest(const SearchScreen &screen, const QString &accessToken) {
    const ServerProcess &server = *screen.server();
    Replay replay;
    replay.url = server.baseUrl.resolved(
        QUrl(QStringLiteral("apiExtern/events/%1/visitors/search").arg(screen.eventId())));
    replay.headers = {{"Content-Type", "application/json; charset=utf-8"},
                      {"authorization", "Bearer " + accessToken.toUtf8()}};
    replay.body =
        R"({"status":["CONFIRMED","APPEARED","OPEN","ADDED","INVITED","DECLINED"],"name":""})";
    replay.caFile = server.caCertificateFile;
    replay.ca = QSslCertificate::fromPath(replay.caFile, QSsl::Pem);
    return replay;
}

// The bare fetch, with the peak it causes over the live size before it.
double fetchWithNam(QNetworkAccessManager &nam, const Replay &replay, qint64 *bytes,
                    double *peakMb = nullptr) {
    QNetworkRequest request(replay.url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(replay.ca);
    request.setSslConfiguration(ssl);
    for (const auto &[name, value] : replay.headers)
        request.setRawHeader(name, value);
    const bool peakReset = restartPeakFromLive();
    const ProcMemory before = procMemory();
    const double start = nowMs();
    QNetworkReply *reply = nam.post(request, replay.body);
    QByteArray body;
    double end = 0;
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] {
        body = reply->readAll();
        end = nowMs();
    });
    const bool done = waitUntil([&] { return end > 0; }, 120000);
    const bool ok = done && reply->error() == QNetworkReply::NoError && !body.isEmpty();
    if (peakMb)
        *peakMb = peakReset ? mib(procMemory().peakKb - before.residentKb) : 0;
    reply->deleteLater();
    *bytes = body.size();
    return ok ? end - start : -1;
}

// With the share of its time until the answer's first byte, when asked: an answer that arrives
// at once after a long wait leaves nothing to read while it arrives.
double fetchWithCurl(const QString &curl, const Replay &replay, const QString &bodyFile,
                     double *firstByteShare = nullptr) {
    QStringList arguments = {QStringLiteral("-s"),
                             QStringLiteral("-f"),
                             QStringLiteral("-o"),
                             QStringLiteral("/dev/null"),
                             QStringLiteral("-w"),
                             QStringLiteral("%{time_starttransfer} %{time_total}"),
                             QStringLiteral("--cacert"),
                             replay.caFile,
                             QStringLiteral("--data-binary"),
                             QLatin1Char('@') + bodyFile};
    for (const auto &[name, value] : replay.headers)
        arguments << QStringLiteral("-H") << QString::fromLatin1(name + ": " + value);
    arguments << replay.url.toString();
    QProcess process;
    const double start = nowMs();
    process.start(curl, arguments);
    bool finished = false;
    QObject::connect(&process, &QProcess::finished, &process, [&] { finished = true; });
    const bool done = waitUntil([&] { return finished; }, 120000);
    const double end = nowMs();
    if (!done || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    if (firstByteShare) {
        const QList<QByteArray> times = process.readAllStandardOutput().trimmed().split(' ');
        *firstByteShare = times.size() == 2 && times[1].toDouble() > 0
                              ? times[0].toDouble() / times[1].toDouble()
                              : 0;
    }
    return end - start;
}

} // namespace

int runSearch(int runs, int registrations, const WindowSetup &setup) {
    // The server in a process of its own: neither its work nor its memory is the window's.
    SearchScreen screen(registrations, true);
    if (!screen.open())
        return 1;
    const Replay replay = searchRequest(screen, screen.app().accessToken());
    QTemporaryFile bodyFile;
    if (!bodyFile.open() || bodyFile.write(replay.body) != replay.body.size() || !bodyFile.flush())
        return 1;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    QNetworkAccessManager nam;
    qint64 bytes = 0;

    std::printf("search: Enter in the search field until the first frame with rows, %d "
                "registrations, %d runs each, interleaved; %s\n  renderer: %s\n",
                registrations, runs, machineLoad().constData(),
                screen.app().frames().renderer().constData());
    // Warm-up, one of each; from here on the floor's connection and TLS session are kept alive.
    if (searchThroughWindow(screen).ms < 0 || fetchWithNam(nam, replay, &bytes) < 0)
        return 1;
    if (!curl.isEmpty() && fetchWithCurl(curl, replay, bodyFile.fileName()) < 0)
        return 1;

    std::vector<double> windowMs, namMs, clientMs, curlMs, peakMb, processPeakMb, heldRssMb,
        heldAnonMb, heldGrowthMb, aliveGrowthMb, namPeakMb, recordsMb, anonBeforeMb,
        curlFirstByteShare;
    for (int i = 0; i < runs; ++i) {
        // The three take turns at going first.
        double windowRunMs = -1;
        double namRunMs = -1;
        for (int k = 0; k < 3; ++k) {
            const int which = (i + k) % 3;
            if (which == 0) {
                const WindowRun run = searchThroughWindow(screen);
                if (run.ms < 0)
                    return 1;
                windowRunMs = run.ms;
                windowMs.push_back(run.ms);
                peakMb.push_back(run.peakOverBeforeMb);
                processPeakMb.push_back(mib(run.peak.peakKb));
                heldRssMb.push_back(mib(run.after.residentKb));
                heldAnonMb.push_back(mib(run.after.anonymousKb));
                heldGrowthMb.push_back(run.heldOverBeforeMb);
                aliveGrowthMb.push_back(run.aliveOverBeforeMb);
                recordsMb.push_back(run.recordsMb);
                anonBeforeMb.push_back(mib(run.before.anonymousKb));
            } else if (which == 1) {
                double peak = 0;
                namRunMs = fetchWithNam(nam, replay, &bytes, &peak);
                if (namRunMs < 0)
                    return 1;
                namMs.push_back(namRunMs);
                namPeakMb.push_back(peak);
            } else if (!curl.isEmpty()) {
                double firstByteShare = 0;
                const double ms = fetchWithCurl(curl, replay, bodyFile.fileName(), &firstByteShare);
                if (ms < 0)
                    return 1;
                curlMs.push_back(ms);
                curlFirstByteShare.push_back(firstByteShare);
            }
        }
        // The same round's window and warm floor, taken side by side.
        clientMs.push_back(windowRunMs - namRunMs);
    }

    // The floor of memory: the floor program, alone in its process, at its first frame.
    MemorySeries floor;
    for (int i = 0; i < 3; ++i) {
        ProcMemory floorMemory;
        if (!startFloorProgram(setup, &floorMemory))
            return 1;
        floor.add(floorMemory);
    }

    const double bodyMb = mibOfBytes(bytes);
    const Spread window = spreadOf(windowMs);
    const Spread warm = spreadOf(namMs);
    std::printf("  answer body:                                %.1f MiB\n", bodyMb);
    std::printf("  program's window, Enter to rows drawn:      %s\n",
                describe(window, "ms").constData());
    std::printf("  warm floor, a kept-alive POST (QNAM):       %s\n",
                describe(warm, "ms").constData());
    if (!curlMs.empty()) {
        const Spread share = spreadOf(curlFirstByteShare);
        std::printf("  curl, a new process and TLS handshake each: %s; first byte at %.2f "
                    "(%.2f-%.2f) of its time\n",
                    describe(spreadOf(curlMs), "ms").constData(), share.median, share.min,
                    share.max);
    }
    std::printf("  the client's own time, window - warm floor: %s (paired by round)\n",
                describe(spreadOf(clientMs), "ms").constData());
    std::printf("  ratio window / warm floor: %.2f", window.median / warm.median);
    if (!curlMs.empty())
        std::printf("; window / curl: %.2f", window.median / spreadOf(curlMs).median);
    std::printf("\n");
    const Spread peak = spreadOf(peakMb);
    const Spread namPeak = spreadOf(namPeakMb);
    std::printf("  transient peak over the live size before Enter (VmHWM): %s = %.1f x body\n",
                describe(peak, "MiB").constData(), bodyMb > 0 ? peak.median / bodyMb : 0.0);
    std::printf("  the same for the warm floor's fetch: %s; ratio %.2f\n",
                describe(namPeak, "MiB").constData(),
                namPeak.median > 0 ? peak.median / namPeak.median : 0.0);
    const Spread processPeak = spreadOf(processPeakMb);
    const Spread floorPeak = spreadOf(floor.peak);
    std::printf("  peak resident of this process by the rows (VmHWM): %s; floor window at its "
                "first frame %s; ratio %.2f\n",
                describe(processPeak, "MiB").constData(), describe(floorPeak, "MiB").constData(),
                processPeak.median / floorPeak.median);
    std::printf("  held 0.5 s after the rows, over the live size before Enter: %s\n",
                describe(spreadOf(heldGrowthMb), "MiB").constData());
    std::printf("  of which alive (left after malloc_trim): %s\n",
                describe(spreadOf(aliveGrowthMb), "MiB").constData());
    const Spread rss = spreadOf(heldRssMb);
    const Spread anon = spreadOf(heldAnonMb);
    const Spread floorRss = spreadOf(floor.resident);
    const Spread floorAnon = spreadOf(floor.anonymous);
    std::printf("  held 0.5 s after the rows, resident:  %s; floor window %s; ratio %.2f\n",
                describe(rss, "MiB").constData(), describe(floorRss, "MiB").constData(),
                rss.median / floorRss.median);
    std::printf("  held 0.5 s after the rows, anonymous: %s; floor window %s; ratio %.2f\n",
                describe(anon, "MiB").constData(), describe(floorAnon, "MiB").constData(),
                anon.median / floorAnon.median);
    // The goal for what a search may keep: the floor window's anonymous memory and the records.
    const Spread records = spreadOf(recordsMb);
    std::printf("  the records' own heap blocks: %s; held anonymous / (floor window's anonymous + "
                "records) = %.2f\n",
                describe(records, "MiB").constData(),
                anon.median / (floorAnon.median + records.median));
    // The same without what the window holds before any result (a signed-in window with its
    // pages, the TLS roots, and this program's fixture): what the search itself keeps.
    const Spread anonBefore = spreadOf(anonBeforeMb);
    std::printf(
        "  anonymous before Enter (empty list): %s; held anonymous over it / records = %.2f\n",
        describe(anonBefore, "MiB").constData(),
        (anon.median - anonBefore.median) / records.median);
    std::printf("  after the runs: %s\n", machineLoad().constData());
    return 0;
}

} // namespace tallivo::bench
