// A cold start as the user waits for it: exec of tallivo-scanner until its first frame, which
// shows the login screen, and the process's peak resident memory (VmHWM); once with and once
// without `extraCaCertificates` configured. Floor: the floor program (a minimal Qt Quick Controls
// window, built in this tree) started the same way. The three take turns. The window is shown the
// way this run's setup shows windows: real or offscreen.
#include "certificates.h"
#include "first_frame_probe.h"
#include "measure.h"
#include "user_paths.h"
#include "window_kind.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace tallivo::bench {

namespace {

bool writeConfig(const QString &path, const QString &extraCa) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "prodBaseUrl=https://app.tallivo.invalid/\n"
                      "testBaseUrl=https://test.tallivo.invalid/\n";
    if (!extraCa.isEmpty())
        text += "extraCaCertificates=\"" + extraCa.toUtf8() + "\"\n";
    return file.write(text) == text.size();
}

struct Series {
    const char *name;
    QString program;
    QStringList environment;
    std::vector<double> ms;
    std::vector<double> peakMb;
    std::vector<double> cpuMs;
};

} // namespace

int runColdStart(int runs, const WindowSetup &setup) {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString scanner = dir + QStringLiteral("/../src/app/tallivo-scanner");
    const QString floorProgram = dir + QStringLiteral("/bench_floor_window");
    if (!QFileInfo(scanner).isExecutable() || !QFileInfo(floorProgram).isExecutable()) {
        std::fprintf(stderr, "build tallivo-scanner and bench_floor_window first\n");
        return 1;
    }
    const QString ca = demo::certificateFiles({}).caCertificate;
    QTemporaryDir home;
    const QString plainConfig = home.filePath(QStringLiteral("plain.ini"));
    const QString caConfig = home.filePath(QStringLiteral("with-ca.ini"));
    if (ca.isEmpty() || !writeConfig(plainConfig, {}) || !writeConfig(caConfig, ca))
        return 1;

    // A fresh user: no settings, no stored session, so the first frame is the login screen.
    const QStringList common =
        setup.childEnvironment() +
        QStringList{QStringLiteral("TALLIVO_SCANNER_EXIT_AFTER_FIRST_FRAME=1"),
                    QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
                    QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache")),
                    QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data"))};
    std::vector<Series> series = {
        {"tallivo-scanner, extra CA",
         scanner,
         common + QStringList{QStringLiteral("TALLIVO_SCANNER_CONFIG=") + caConfig},
         {},
         {},
         {}},
        {"tallivo-scanner, no extra CA",
         scanner,
         common + QStringList{QStringLiteral("TALLIVO_SCANNER_CONFIG=") + plainConfig},
         {},
         {},
         {}},
        {"floor window", floorProgram, common, {}, {}, {}},
    };
    // A/B of two builds in one run: TALLIVO_BENCH_OTHER_SCANNER names the other build's program.
    const QString other = qEnvironmentVariable("TALLIVO_BENCH_OTHER_SCANNER");
    if (!other.isEmpty())
        series.insert(
            series.begin() + 1,
            Series{"other build, extra CA",
                   other,
                   common + QStringList{QStringLiteral("TALLIVO_SCANNER_CONFIG=") + caConfig},
                   {},
                   {},
                   {}});
    std::printf("cold start: exec until the first frame, peak resident memory of the process "
                "(VmHWM); %d runs each, taking turns; %s\n",
                runs, machineLoad().constData());
    // One unmeasured start each: the files are in the page cache from then on, as on a machine
    // where the program ran before.
    for (Series &s : series) {
        if (!startUntilFirstFrame(s.program, s.environment).ok)
            return 1;
    }
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < series.size(); ++k) {
            Series &s = series[(size_t(i) + k) % series.size()];
            const FirstFrame start = startUntilFirstFrame(s.program, s.environment);
            if (!start.ok)
                return 1;
            s.ms.push_back(start.ms);
            s.peakMb.push_back(mib(start.peakKb));
            // A build from before the CPU time was reported (TALLIVO_BENCH_OTHER_SCANNER) has none.
            if (const qint64 cpuUs = lineField(start.line, "cpu_us"); cpuUs >= 0)
                s.cpuMs.push_back(double(cpuUs) / 1000.0);
        }
    }
    const Spread floorMs = spreadOf(series.back().ms);
    const Spread floorPeak = spreadOf(series.back().peakMb);
    const Spread floorCpu = spreadOf(series.back().cpuMs);
    for (const Series &s : series) {
        const Spread ms = spreadOf(s.ms);
        const Spread peak = spreadOf(s.peakMb);
        std::printf("  %-30s %s, ratio %.2f; VmHWM %s, ratio %.2f\n", s.name,
                    describe(ms, "ms").constData(), ms.median / floorMs.median,
                    describe(peak, "MiB").constData(), peak.median / floorPeak.median);
    }
    // Where a host runs the threads of one process on one core, work done beside the window's
    // compile does not shorten the start: the CPU time up to the first frame tells that part.
    std::printf("  CPU time of the process up to its first frame (all threads):\n");
    for (const Series &s : series) {
        if (s.cpuMs.empty() || floorCpu.median <= 0) {
            std::printf("  %-30s not reported\n", s.name);
            continue;
        }
        const Spread cpu = spreadOf(s.cpuMs);
        std::printf("  %-30s %s, ratio %.2f\n", s.name, describe(cpu, "ms").constData(),
                    cpu.median / floorCpu.median);
    }
    std::printf("  after the runs: %s\n", machineLoad().constData());
    return 0;
}

} // namespace tallivo::bench
