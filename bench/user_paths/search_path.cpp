// A search with many results as the user sees it: Enter in the search field of the real window
// until the first frame that draws the result rows, with the process's peak and held memory as
// the kernel counts them; the demo server runs in a process of its own. Floors in the same run:
// the same POST fetched by a bare QNetworkAccessManager, and by curl when it is installed; the
// floor program's memory at its first frame.
#include "first_frame_probe.h"
#include "guest_answers.h"
#include "guest_results_model.h"
#include "search_page_state.h"
#include "search_screen.h"
#include "user_paths.h"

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
#include <malloc.h>

namespace tallivo::bench {

namespace {

struct WindowRun {
    double ms = -1;
    double peakOverBeforeMb = 0;
    double heldOverBeforeMb = 0;
    double aliveOverBeforeMb = 0;
    double recordsMb = 0;
    Memory before;
    Memory after;
};

double mb(qint64 kb) {
    return double(kb) / 1024.0;
}

WindowRun searchThroughWindow(SearchScreen &screen) {
    WindowRun run;
    if (!screen.emptyList()) {
        std::fprintf(stderr, "could not empty the result list\n");
        return run;
    }
    FrameClock &frames = screen.app().frames();
    // Freed memory that malloc still holds would hide the peak: the reading before starts from
    // what is alive.
    malloc_trim(0);
    const Memory before = memoryOf();
    const bool peakReset = resetPeakMemory();
    int framesAtRows = -1;
    Relay relay(screen.results(), SIGNAL(countChanged()), [&] {
        if (screen.shownRows() > 0 && framesAtRows < 0)
            framesAtRows = frames.frames();
    });
    const double start = nowMs();
    pressKey(screen.app().window(), Qt::Key_Return);
    const bool shown =
        waitUntil([&] { return framesAtRows >= 0 && frames.frames() > framesAtRows; }, 120000);
    const double end = frames.lastFrameMs();
    QQuickItem *firstRow = nullptr;
    QMetaObject::invokeMethod(screen.results(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, firstRow),
                              Q_ARG(int, 0));
    if (!shown || screen.shownRows() != screen.registrations() || !firstRow) {
        std::fprintf(stderr, "the search did not draw its rows (%d shown)\n", screen.shownRows());
        return run;
    }
    run.ms = end - start;
    run.before = before;
    const Memory peak = memoryOf();
    run.peakOverBeforeMb = peakReset ? mb(peak.peakKb - before.residentKb) : 0;
    settle(500);
    run.after = memoryOf();
    run.heldOverBeforeMb = mb(run.after.residentKb - before.residentKb);
    if (auto *state =
            qobject_cast<SearchPageState *>(screen.app().find(QStringLiteral("searchPageState"))))
        run.recordsMb =
            double(decoding::recordHeapBytes(state->guests()->guests())) / (1024.0 * 1024.0);
    // What malloc keeps after a free is held from the system all the same; what is left after a
    // trim is alive.
    malloc_trim(0);
    run.aliveOverBeforeMb = mb(memoryOf().residentKb - before.residentKb);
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
    malloc_trim(0);
    const Memory before = memoryOf();
    const bool peakReset = resetPeakMemory();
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
        *peakMb = peakReset ? mb(memoryOf().peakKb - before.residentKb) : 0;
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

int runSearch(int runs, int registrations) {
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
                "registrations, %d runs each, interleaved; %s\n",
                registrations, runs, machineLoad().constData());
    // Warm-up, one of each.
    if (searchThroughWindow(screen).ms < 0 || fetchWithNam(nam, replay, &bytes) < 0)
        return 1;
    if (!curl.isEmpty() && fetchWithCurl(curl, replay, bodyFile.fileName()) < 0)
        return 1;

    std::vector<double> windowMs, namMs, curlMs, peakMb, heldRssMb, heldAnonMb, heldGrowthMb,
        aliveGrowthMb, namPeakMb, recordsMb, anonBeforeMb, curlFirstByteShare;
    for (int i = 0; i < runs; ++i) {
        // The three take turns at going first.
        for (int k = 0; k < 3; ++k) {
            const int which = (i + k) % 3;
            if (which == 0) {
                const WindowRun run = searchThroughWindow(screen);
                if (run.ms < 0)
                    return 1;
                windowMs.push_back(run.ms);
                peakMb.push_back(run.peakOverBeforeMb);
                heldRssMb.push_back(mb(run.after.residentKb));
                heldAnonMb.push_back(mb(run.after.anonymousKb));
                heldGrowthMb.push_back(run.heldOverBeforeMb);
                aliveGrowthMb.push_back(run.aliveOverBeforeMb);
                recordsMb.push_back(run.recordsMb);
                anonBeforeMb.push_back(mb(run.before.anonymousKb));
            } else if (which == 1) {
                double peak = 0;
                const double ms = fetchWithNam(nam, replay, &bytes, &peak);
                if (ms < 0)
                    return 1;
                namMs.push_back(ms);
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
    }

    // The floor of memory: the floor program, alone in its process, at its first frame.
    const QString floorProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_floor_window");
    std::vector<double> floorRssMb, floorAnonMb;
    for (int i = 0; i < 3; ++i) {
        const FirstFrame start = startUntilFirstFrame(
            floorProgram, {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                           QStringLiteral("TALLIVO_SCANNER_EXIT_AFTER_FIRST_FRAME=1")});
        if (!start.ok)
            return 1;
        floorRssMb.push_back(mb(lineField(start.line, "VmRSS")));
        floorAnonMb.push_back(mb(lineField(start.line, "RssAnon")));
    }

    const double bodyMb = double(bytes) / 1e6;
    const Spread window = spreadOf(windowMs);
    const Spread bare = spreadOf(namMs);
    std::printf("  answer body:                          %.1f MB\n", bodyMb);
    std::printf("  real window, Enter to rows drawn:     %s\n", describe(window, "ms").constData());
    std::printf("  floor, bare QNetworkAccessManager:    %s\n", describe(bare, "ms").constData());
    if (!curlMs.empty()) {
        std::printf("  floor, curl (new process, new TLS):   %s\n",
                    describe(spreadOf(curlMs), "ms").constData());
        const Spread share = spreadOf(curlFirstByteShare);
        std::printf("  curl's first byte, share of its time:  %.2f (%.2f-%.2f)\n", share.median,
                    share.min, share.max);
    }
    std::printf("  ratio window / QNetworkAccessManager: %.2f\n", window.median / bare.median);
    if (!curlMs.empty())
        std::printf("  ratio window / curl:                  %.2f\n",
                    window.median / spreadOf(curlMs).median);
    const Spread peak = spreadOf(peakMb);
    const Spread namPeak = spreadOf(namPeakMb);
    std::printf("  transient peak over the live size before Enter (VmHWM): %s = %.1f x body\n",
                describe(peak, "MB").constData(), bodyMb > 0 ? peak.median / bodyMb : 0.0);
    std::printf("  the same for the bare fetch: %s; ratio %.2f\n",
                describe(namPeak, "MB").constData(),
                namPeak.median > 0 ? peak.median / namPeak.median : 0.0);
    std::printf("  held 0.5 s after the rows, over the live size before Enter: %s\n",
                describe(spreadOf(heldGrowthMb), "MB").constData());
    std::printf("  of which alive (left after malloc_trim): %s\n",
                describe(spreadOf(aliveGrowthMb), "MB").constData());
    const Spread rss = spreadOf(heldRssMb);
    const Spread anon = spreadOf(heldAnonMb);
    const Spread floorRss = spreadOf(floorRssMb);
    const Spread floorAnon = spreadOf(floorAnonMb);
    std::printf("  held 0.5 s after the rows, resident:  %s; floor window %s; ratio %.2f\n",
                describe(rss, "MB").constData(), describe(floorRss, "MB").constData(),
                rss.median / floorRss.median);
    std::printf("  held 0.5 s after the rows, anonymous: %s; floor window %s; ratio %.2f\n",
                describe(anon, "MB").constData(), describe(floorAnon, "MB").constData(),
                anon.median / floorAnon.median);
    // The goal for what a search may keep: the floor window's anonymous memory and the records.
    const Spread records = spreadOf(recordsMb);
    std::printf("  the records' own heap blocks: %s; held anonymous / (floor window's anonymous + "
                "records) = %.2f\n",
                describe(records, "MB").constData(),
                anon.median / (floorAnon.median + records.median));
    // The same without what the window holds before any result (a signed-in window with its
    // pages, the TLS roots, and this program's fixture): what the search itself keeps.
    const Spread anonBefore = spreadOf(anonBeforeMb);
    std::printf(
        "  anonymous before Enter (empty list): %s; held anonymous over it / records = %.2f\n",
        describe(anonBefore, "MB").constData(), (anon.median - anonBefore.median) / records.median);
    std::printf("  after the runs: %s\n", machineLoad().constData());
    return 0;
}

} // namespace tallivo::bench
