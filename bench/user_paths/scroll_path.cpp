// Scrolling many search results as a finger does it: strokes up the list, one move per frame,
// each released into the flick that follows, until the list rests. Counted: frames that took
// longer than 33 ms (two frames at 60 Hz). Floor, in the same run and with the same strokes: a
// plain ListView of 10,000 rows in a window of the same size. Strokes alternate between the two.
#include "search_screen.h"
#include "user_paths.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

namespace tallivo::bench {

namespace {

constexpr double slowFrameMs = 33.0;
constexpr int movesPerStroke = 30;
constexpr double pixelsPerMove = 20.0;

struct Tally {
    int frames = 0;
    int slow = 0;
    std::vector<double> frameMs;
};

// One stroke and its flick; every frame's time goes into the tally. False when the list stopped
// reacting.
bool stroke(QQuickItem *list, FrameClock &frames, Tally &tally) {
    QQuickWindow *window = list->window();
    // Where the rows are, clear of the tab bar below the list.
    QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() - 40));
    frames.takeRecorded();
    frames.record(true);
    std::vector<double> inputs = {nowMs()};
    mouseEvent(window, QEvent::MouseButtonPress, at, true);
    for (int i = 0; i < movesPerStroke; ++i) {
        at.ry() -= pixelsPerMove;
        const int before = frames.frames();
        inputs.push_back(nowMs());
        mouseEvent(window, QEvent::MouseMove, at, true);
        // The first moves stay within the drag threshold and change nothing on screen.
        waitUntil([&] { return frames.frames() > before; }, i < 3 ? 100 : 2000);
    }
    inputs.push_back(nowMs());
    mouseEvent(window, QEvent::MouseButtonRelease, at, false);
    const bool rested = waitUntil([list] { return !list->property("moving").toBool(); }, 20000);
    settle(50);
    frames.record(false);
    const std::vector<double> times = frames.takeRecorded();
    // A frame's time runs from the frame before it, or from the input that asked for it when
    // that came later (moves within the drag threshold ask for none).
    double previous = inputs.front();
    auto input = inputs.begin();
    for (const double time : times) {
        while (input != inputs.end() && *input < time) {
            previous = std::max(previous, *input);
            ++input;
        }
        const double ms = time - previous;
        previous = time;
        tally.frameMs.push_back(ms);
        ++tally.frames;
        tally.slow += ms > slowFrameMs ? 1 : 0;
    }
    return rested && !times.empty();
}

void print(const char *name, const Tally &tally) {
    std::vector<double> sorted = tally.frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted.empty() ? 0 : sorted[size_t(double(sorted.size() - 1) * 0.95)];
    std::printf(
        "  %-32s %4d of %4d frames slower than %.0f ms; frame %s, 95th percentile %.1f ms\n", name,
        tally.slow, tally.frames, slowFrameMs, describe(spreadOf(tally.frameMs), "ms").constData(),
        p95);
}

} // namespace

int runScroll(int strokes, int registrations) {
    SearchScreen screen(registrations);
    if (!screen.open())
        return 1;
    LoadedWindow floor;
    if (!loadFloorWindow(floor, QStringLiteral("qrc:/bench/FloorList.qml")))
        return 1;
    auto *floorList = qobject_cast<QQuickItem *>(floor.find(QStringLiteral("floorList")));
    if (!floorList)
        return 1;
    std::printf("scroll: %d strokes of %d moves x %.0f px each, released into a flick, on %d "
                "search results and on a plain ListView; %s\n",
                strokes, movesPerStroke, pixelsPerMove, registrations, machineLoad().constData());
    Tally window, plain;
    for (int i = 0; i < strokes; ++i) {
        const bool windowFirst = i % 4 == 0 || i % 4 == 3;
        for (int side = 0; side < 2; ++side) {
            const bool real = (side == 0) == windowFirst;
            const bool ok = real ? stroke(screen.results(), screen.app().frames(), window)
                                 : stroke(floorList, floor.frames(), plain);
            if (!ok) {
                std::fprintf(stderr, "the %s list did not scroll\n", real ? "result" : "floor");
                return 1;
            }
        }
    }
    print("search results (program's window):", window);
    print("floor, plain ListView:", plain);
    const double windowShare = double(window.slow) / std::max(1, window.frames);
    const double plainShare = double(plain.slow) / std::max(1, plain.frames);
    std::printf("  ratio of slow-frame shares:      %s\n",
                plainShare > 0 ? QByteArray::number(windowShare / plainShare, 'f', 2).constData()
                               : "floor had no slow frame");
    std::printf("  after the runs: %s\n", machineLoad().constData());
    return 0;
}

} // namespace tallivo::bench
