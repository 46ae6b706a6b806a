// The paths a user waits on, each against a floor measured in the same run, runs interleaved,
// median with min–max. Benchmarks, not tests: nothing passes or fails on a figure.
//
//   bench_user_paths scan [runs]                      Enter in "Scanner Input" to "Erfolg!" on
//   screen bench_user_paths search [runs] [registrations]    Enter to the first result rows drawn,
//   memory bench_user_paths held [runs] [registrations]      memory of the window alone,
//   before/after a
//                                                     search
//   bench_user_paths start [runs]                     exec to the login screen's first frame, VmHWM
//   bench_user_paths scroll [strokes] [registrations] frames slower than 33 ms while scrolling
//   bench_user_paths gaps [runs] [registrations]      gaps between frames from Enter to the rows
//
// scan, search, held and start measure the real window first (xcb under X, the renderer Qt picks,
// keys through the X server), then offscreen (see window_kind.h); TALLIVO_BENCH_WINDOW=real or
// offscreen measures one of them. scroll and gaps run offscreen unless TALLIVO_BENCH_WINDOW says
// otherwise. serve, held-serve and held-window are the benchmark's own child processes.
#include "allocator.h"
#include "app_window.h"
#include "user_paths.h"
#include "window_kind.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Q_IMPORT_QML_PLUGIN(TallivoScannerPlugin)

namespace {

using namespace tallivo::bench;

int argument(int argc, char **argv, int index, int fallback) {
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

int usage() {
    std::fprintf(stderr, "usage: bench_user_paths scan [runs]\n"
                         "       bench_user_paths search|held [runs] [registrations]\n"
                         "       bench_user_paths start [runs]\n"
                         "       bench_user_paths scroll [strokes] [registrations]\n"
                         "       bench_user_paths gaps [runs] [registrations]\n"
                         "scan, search, held and start: the real window, then offscreen; "
                         "TALLIVO_BENCH_WINDOW=real|offscreen for one of them\n");
    return 2;
}

// Offscreen, a frame follows a request after the platform's idle time (5 ms by default).
// Scrolling is paced like a 60 Hz display, so that a frame over 33 ms is a dropped one. The other
// paths get their frame as soon as they ask, so that the pacing does not decide which side of a
// few-millisecond comparison wins. So do the frame gaps: there the turning item's animation ticks
// every 16 ms, and an idle time on top of that halves the rate (32 frames a second with 16 ms),
// which puts every frame at the 33 ms line. Frames are drawn on the GUI thread, as Qt draws them
// in software: the frame times and the GUI thread's CPU time are taken where the frame is put on
// screen.
void paceOffscreenFrames(const char *mode) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", std::strcmp(mode, "scroll") == 0 ? "16" : "0");
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
}

int runWindowPath(int argc, char **argv, const WindowSetup &setup) {
    const char *mode = argv[1];
    if (std::strcmp(mode, "scan") == 0)
        return runScan(argument(argc, argv, 2, 30));
    if (std::strcmp(mode, "search") == 0)
        return runSearch(argument(argc, argv, 2, 5), argument(argc, argv, 3, 10000), setup);
    if (std::strcmp(mode, "scroll") == 0)
        return runScroll(argument(argc, argv, 2, 20), argument(argc, argv, 3, 10000));
    if (std::strcmp(mode, "gaps") == 0)
        return runSearchFrameGaps(argument(argc, argv, 2, 3), argument(argc, argv, 3, 100000));
    return usage();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        return usage();
    const char *mode = argv[1];
    const bool bothWindows = std::strcmp(mode, "scan") == 0 || std::strcmp(mode, "search") == 0 ||
                             std::strcmp(mode, "held") == 0 || std::strcmp(mode, "start") == 0;
    if (bothWindows && !requestedWindowKind())
        return runEachWindowKind(argv);
    if (std::strncmp(mode, "held", 4) == 0)
        return runHeld(argc, argv);
    if (std::strcmp(mode, "serve") == 0 && argc == 3) {
        QCoreApplication app(argc, argv);
        return runServer(QString::fromLocal8Bit(argv[2]));
    }
    const bool windowPath = std::strcmp(mode, "scan") == 0 || std::strcmp(mode, "search") == 0 ||
                            std::strcmp(mode, "scroll") == 0 || std::strcmp(mode, "gaps") == 0;
    if (!windowPath && std::strcmp(mode, "start") != 0)
        return usage();
    const WindowKind kind = requestedWindowKind().value_or(WindowKind::offscreen);
    const WindowSetup setup(kind);
    if (!setup.ok())
        return 1;
    if (std::strcmp(mode, "start") == 0) {
        QCoreApplication app(argc, argv);
        std::printf("%s\n", setup.heading().constData());
        return runColdStart(argument(argc, argv, 2, 10), setup);
    }
    // The window paths run in a process set up like the program.
    tallivo::tuneAllocator(); // as main() does
    if (kind == WindowKind::offscreen)
        paceOffscreenFrames(mode);
    QApplication::setOrganizationName(QStringLiteral("tallivo"));
    QApplication::setApplicationName(QStringLiteral("tallivo-scanner-bench"));
    QApplication app(argc, argv);
    setUpLikeMain();
    if (kind == WindowKind::real && !sendKeysThroughX())
        return 1;
    std::printf("%s\n", setup.heading().constData());
    return runWindowPath(argc, argv, setup);
}
