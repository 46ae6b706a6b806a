// Whether the window keeps drawing while a large search answer is read: from Enter in the search
// field until the first frame with the new rows, the gaps between frames, while a small item turns
// without end (the search page itself shows nothing moving, and offscreen a frame comes only when
// something changes). Each run goes from no rows to all and from all rows to none (a search that
// finds nobody, which lets the old records go). Printed: the longest gap, the gaps over 33 ms (a
// dropped frame at 60 Hz), and how much of the last gap the model's reset and the view's rows take.
#include "search_screen.h"
#include "user_paths.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tallivo::bench {

namespace {

constexpr double slowFrameMs = 33.0;

struct GapRun {
    bool ok = false;
    double totalMs = 0;
    double longestMs = 0;
    int slow = 0;
    int frames = 0;
    double resetMs = 0;        // the model's reset, inside the last gap
    double resetToFrameMs = 0; // from the reset to the frame with the rows
};

// Keeps frames coming: a square that turns once a second in a corner of the window.
std::unique_ptr<QQuickItem> spinner(QQuickWindow *window, QQmlEngine *engine) {
    QQmlComponent component(engine);
    component.setData("import QtQuick\n"
                      "Rectangle { width: 6; height: 6; color: \"red\"\n"
                      "  RotationAnimation on rotation { from: 0; to: 360; duration: 1000;\n"
                      "    loops: Animation.Infinite } }\n",
                      QUrl());
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    item->setParentItem(window->contentItem());
    return std::unique_ptr<QQuickItem>(item);
}

// Presses Enter and records the frames until the first one that shows `rows` rows.
GapRun enterUntilRowsDrawn(SearchScreen &screen, int rows) {
    GapRun run;
    FrameClock &frames = screen.app().frames();
    auto *model = screen.results()->property("model").value<QAbstractItemModel *>();
    if (!model) {
        std::fprintf(stderr, "the result list has no model\n");
        return run;
    }
    double resetStart = -1;
    double resetEnd = -1;
    const auto aboutToReset = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset,
                                               [&] { resetStart = nowMs(); });
    const auto reset =
        QObject::connect(model, &QAbstractItemModel::modelReset, [&] { resetEnd = nowMs(); });
    int framesAtRows = -1;
    Relay relay(screen.results(), SIGNAL(countChanged()), [&] {
        if (screen.shownRows() == rows && framesAtRows < 0)
            framesAtRows = frames.frames();
    });
    frames.takeRecorded();
    frames.record(true);
    const double start = nowMs();
    pressKey(screen.app().window(), Qt::Key_Return);
    const bool shown =
        waitUntil([&] { return framesAtRows >= 0 && frames.frames() > framesAtRows; }, 300000);
    frames.record(false);
    QObject::disconnect(aboutToReset);
    QObject::disconnect(reset);
    const std::vector<double> times = frames.takeRecorded();
    if (!shown || screen.shownRows() != rows || times.empty()) {
        std::fprintf(stderr, "the search did not draw %d rows (%d shown)\n", rows,
                     screen.shownRows());
        return run;
    }
    // Where the slow gaps fall (TALLIVO_BENCH_GAPS=1): while the server builds the answer, while
    // it arrives, or at the rows.
    static const bool listGaps = qEnvironmentVariableIsSet("TALLIVO_BENCH_GAPS");
    double previous = start;
    for (const double time : times) {
        const double gap = time - previous;
        run.longestMs = std::max(run.longestMs, gap);
        run.slow += gap > slowFrameMs ? 1 : 0;
        if (listGaps && gap > slowFrameMs)
            std::fprintf(stderr, "slow gap %.1f ms, ending %.0f ms after Enter (of %.0f)\n", gap,
                         time - start, times.back() - start);
        previous = time;
    }
    run.frames = int(times.size());
    run.totalMs = times.back() - start;
    if (resetStart >= 0 && resetEnd >= resetStart) {
        run.resetMs = resetEnd - resetStart;
        run.resetToFrameMs = times.back() - resetEnd;
    }
    run.ok = true;
    return run;
}

struct Tally {
    std::vector<double> longest, slow, total, reset, resetToFrame;

    void add(const GapRun &run) {
        longest.push_back(run.longestMs);
        slow.push_back(run.slow);
        total.push_back(run.totalMs);
        reset.push_back(run.resetMs);
        resetToFrame.push_back(run.resetToFrameMs);
    }
    void print(const char *what) const {
        std::printf("  %s\n", what);
        std::printf("    Enter to the frame:           %s\n",
                    describe(spreadOf(total), "ms").constData());
        std::printf("    longest gap between frames:   %s\n",
                    describe(spreadOf(longest), "ms").constData());
        std::printf("    gaps over %.0f ms per search:   %s\n", slowFrameMs,
                    describe(spreadOf(slow), "", 0).constData());
        std::printf("    model reset (GUI thread):     %s\n",
                    describe(spreadOf(reset), "ms").constData());
        std::printf("    reset to the frame:           %s\n",
                    describe(spreadOf(resetToFrame), "ms").constData());
    }
};

void printRun(const char *what, int index, const GapRun &run) {
    std::printf("  run %d, %s: %.0f ms, %d frames, longest gap %.1f ms, %d gaps over %.0f ms; "
                "model reset %.1f ms, reset to the frame %.1f ms\n",
                index, what, run.totalMs, run.frames, run.longestMs, run.slow, slowFrameMs,
                run.resetMs, run.resetToFrameMs);
}

} // namespace

int runSearchFrameGaps(int runs, int registrations) {
    // Building and sending the answer is the server's work: not on the window's thread.
    SearchScreen screen(registrations, true);
    if (!screen.open())
        return 1;
    const std::unique_ptr<QQuickItem> turning =
        spinner(screen.app().window(), qmlEngine(screen.results()));
    if (!turning)
        return 1;
    std::printf("gaps: frames from Enter in the search field to the first frame with the new rows, "
                "%d registrations, %d runs, a turning item keeps frames coming at 60 Hz, the demo "
                "server in "
                "a process of its own; %s\n",
                registrations, runs, machineLoad().constData());
    Tally filled, emptied;
    QQuickWindow *window = screen.app().window();
    // The pace with nothing else going on: about 60 frames a second.
    FrameClock &frames = screen.app().frames();
    const int framesBefore = frames.frames();
    settle(1000);
    std::printf("  idle, the item turning: %d frames in 1 s\n", frames.frames() - framesBefore);
    for (int i = 0; i < runs; ++i) {
        // All rows give way to none: the old records are let go.
        typeText(window, QStringLiteral("zzzz"));
        const GapRun empty = enterUntilRowsDrawn(screen, 0);
        if (!empty.ok)
            return 1;
        printRun("all rows to none", i + 1, empty);
        emptied.add(empty);
        for (int k = 0; k < 4; ++k)
            pressKey(window, Qt::Key_Backspace);
        if (!waitUntil([&] { return screen.field()->property("text").toString().isEmpty(); }))
            return 1;
        settle(300);
        // None to all: the answer is read and the rows are made.
        const GapRun full = enterUntilRowsDrawn(screen, screen.registrations());
        if (!full.ok)
            return 1;
        printRun("none to all rows", i + 1, full);
        filled.add(full);
        settle(300);
    }
    filled.print("none to all rows (the answer read, the rows made):");
    emptied.print("all rows to none (the old records let go):");
    std::printf("  after the runs: %s\n", machineLoad().constData());
    return 0;
}

} // namespace tallivo::bench
