/*
 * Measures time, CPU use, memory peaks and frames of a running Qt Quick window, and drives that
 * window with synthetic key and mouse input. Time readings share one monotonic clock, which also
 * stamps frames and mouse events, so they can be subtracted from each other. Waiting goes through
 * waitUntil(), which keeps events flowing while it checks a condition; settle() and activate() are
 * built on it. Object lookups by name share one tree walk, while the lookup by text follows visual
 * children alone.
 */
#include "bench_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tallivo::bench {

namespace {

// The function-local static is built on the first call, so the clock is valid even when another
// file's static initialiser asks for the time first.
const QElapsedTimer &startClock() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock;
}

// Started before main() runs, so that every reading has the same origin.
[[maybe_unused]] const QElapsedTimer &startedAtLoad = startClock();

} // namespace

double nowMs() {
    return double(startClock().nsecsElapsed()) / 1e6;
}

// The thread figure belongs to whichever thread calls this, so subtract only readings taken on the
// same thread. For example, 2 s and 500000 ns give 2000.5 ms.
CpuTime cpuNow() {
    const auto ms = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    return {ms(CLOCK_THREAD_CPUTIME_ID), ms(CLOCK_PROCESS_CPUTIME_ID)};
}

// Sorts its own copy, so the caller's run order survives. {4, 1, 3, 2} gives median (2 + 3) / 2 =
// 2.5, min 1 and max 4. No values give all zeros, so check before dividing by the median.
Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

QByteArray describe(const Spread &spread, const char *unit, int decimals) {
    return QByteArray::number(spread.median, 'f', decimals) + ' ' + unit + " (" +
           QByteArray::number(spread.min, 'f', decimals) + "–" +
           QByteArray::number(spread.max, 'f', decimals) + ')';
}

bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    bool timedOut = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        // Asks once more at the deadline, so a condition that came true since the last poll still
        // counts as success.
        timedOut = !done();
        loop.quit();
    });
    // Frames end most waits: look at once rather than at the next poll.
    std::vector<QMetaObject::Connection> frameConnections;
    // Covers the windows that exist when the wait starts; one created later is still noticed by
    // the poll. The queued connection runs done() on the waiting thread even when a render thread
    // emits the signal.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            frameConnections.push_back(QObject::connect(
                quick, &QQuickWindow::frameSwapped, &loop,
                [&] {
                    if (done())
                        loop.quit();
                },
                Qt::QueuedConnection));
    }
    poll.start();
    deadline.start(timeoutMs);
    loop.exec();
    for (const auto &connection : frameConnections)
        QObject::disconnect(connection);
    return !timedOut;
}

void settle(int ms) {
    const double end = nowMs() + ms;
    // The extra second keeps the deadline from ending the wait before the clock reaches its end.
    waitUntil([end] { return nowMs() >= end; }, ms + 1000);
}

FrameClock::FrameClock(QQuickWindow *window)
    : QObject(window)
    , m_window(window) {
    // The software renderer swaps on the GUI thread, a threaded one elsewhere: take the time
    // where the frame is done.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            const double at = nowMs();
            const CpuTime cpu = cpuNow();
            m_lastFrameMs.store(at);
            m_lastFrameThreadCpu.store(cpu.thread);
            m_lastFrameProcessCpu.store(cpu.process);
            if (m_recording.load())
                m_recorded.push_back(at);
            // Counted last: a reader on another thread who sees the new count also sees the time
            // and CPU values of that frame or a later one.
            m_frames.fetch_add(1);
        },
        Qt::DirectConnection);
}

void FrameClock::record(bool on) {
    m_recording.store(on);
}

std::vector<double> FrameClock::takeRecorded() {
    std::vector<double> recorded;
    recorded.swap(m_recorded);
    return recorded;
}

QObject *findObject(QObject *root, const QString &objectName) {
    QObject *found = nullptr;
    forEachObject(root, [&](QObject *object) {
        if (object->objectName() == objectName)
            found = object;
        return found == nullptr;
    });
    return found;
}

// Visits parents before children; one false from visit unwinds the whole walk, which is how
// findObject() stops at its first match.
void forEachObject(QObject *root, const std::function<bool(QObject *)> &visit) {
    std::function<bool(QObject *)> walk = [&](QObject *object) {
        if (!visit(object))
            return false;
        for (QObject *child : object->children()) {
            if (!walk(child))
                return false;
        }
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems()) {
                // Visual children that are also QObject children were walked by the loop above;
                // without this test they would be visited twice.
                if (child->parent() != object && !walk(child))
                    return false;
            }
        }
        return true;
    };
    if (root)
        walk(root);
}

Relay::Relay(QObject *sender, const char *signal, std::function<void()> onFire)
    : m_onFire(std::move(onFire)) {
    // A text-based connect is checked only at run time, so a misspelt signal shows up here as a
    // message and the relay then never fires.
    if (!connect(sender, signal, this, SLOT(fire())))
        std::fprintf(stderr, "no signal %s on %s\n", signal, sender->metaObject()->className());
}

void Relay::fire() {
    if (m_onFire)
        m_onFire();
}

QByteArray machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    const QList<QByteArray> fields =
        file.open(QIODevice::ReadOnly) ? file.readAll().split(' ') : QList<QByteArray>();
    return "load average " +
           (fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2]
                               : QByteArray("unknown")) +
           " on " + QByteArray::number(QThread::idealThreadCount()) + " cores";
}

// An item without a text property reads as an empty string, so an empty text matches the first
// visible item of that kind.
QQuickItem *findItemWithText(QQuickItem *root, const QString &text) {
    if (!root)
        return nullptr;
    if (root->isVisible() && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItemWithText(child, text))
            return found;
    }
    return nullptr;
}

bool activate(QQuickWindow *window, QQuickItem *focusItem) {
    if (!window->isActive())
        window->requestActivate();
    // Activation arrives through the event loop, hence the wait. The item is not given focus here:
    // it must already be the one that gets it when the window becomes active.
    return waitUntil([=] { return window->isActive() && focusItem->hasActiveFocus(); }, 5000);
}

void typeText(QWindow *window, const QString &text) {
    // toLatin1() yields 0 for characters outside Latin-1, so text has to stay within that set.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void pressKey(QWindow *window, Qt::Key key) {
    QTest::keyClick(window, key);
}

void clickAt(QWindow *window, QPointF scenePosition) {
    mouseEvent(window, QEvent::MouseButtonPress, scenePosition, true);
    mouseEvent(window, QEvent::MouseButtonRelease, scenePosition, false);
}

void clickItem(QQuickItem *item) {
    clickAt(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void mouseEvent(QWindow *window, int type, QPointF position, bool buttonDown) {
    const auto eventType = QEvent::Type(type);
    // The button is the one that caused the event, and buttonDown tells what is held afterwards: a
    // press has left and left, a release left and none, a drag move none and left.
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, position, position, window->mapToGlobal(position), button,
                      buttonDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    event.setTimestamp(quint64(nowMs()));
    QCoreApplication::sendEvent(window, &event);
}

} // namespace tallivo::bench
