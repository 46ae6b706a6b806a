#pragma once

// What every user-path benchmark needs: a clock, the spread of repeated runs, the process's
// memory as the kernel counts it, frames as the window delivers them, and key and mouse input
// through the window's own event delivery.

#include "guest_answers.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class QQuickItem;
class QQuickWindow;
class QWindow;

namespace tallivo::bench {

// Milliseconds since the program started, with sub-millisecond resolution.
double nowMs();

// CPU time used so far, in milliseconds: by the calling thread, and by all threads of this process.
struct CpuTime {
    double thread = 0;
    double process = 0;
};
CpuTime cpuNow();
inline CpuTime operator-(const CpuTime &a, const CpuTime &b) {
    return {a.thread - b.thread, a.process - b.process};
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};
Spread spreadOf(std::vector<double> values);
// "12.3 ms (10.1–15.0)" with the unit given.
QByteArray describe(const Spread &spread, const char *unit, int decimals = 1);

// From /proc/<pid>/status, in kB; 0 where the kernel has no such line.
using Memory = decoding::ProcMemory;
inline Memory memoryOf(const QByteArray &pid = "self") {
    return decoding::procMemory(pid);
}
// Sets this process's VmHWM back to its current resident size, so that the next reading is the
// peak of what follows. False when the kernel refuses it.
bool resetPeakMemory();

// Runs the event loop until done() holds or timeoutMs pass; done() is checked after every frame
// of the clock's window and at least every 5 ms. The loop is a real one: deleteLater() and
// everything else a running program does between frames happen as they would.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);
// Runs the event loop for that long.
void settle(int ms);

// Frames the window has put on screen, and when the last one was.
class FrameClock : public QObject {
public:
    explicit FrameClock(QQuickWindow *window);
    int frames() const { return m_frames.load(); }
    double lastFrameMs() const { return m_lastFrameMs.load(); }
    // The CPU time at the last frame; the thread is the one that put the frame on screen.
    CpuTime lastFrameCpu() const {
        return {m_lastFrameThreadCpu.load(), m_lastFrameProcessCpu.load()};
    }
    // Every frame's time, while recording.
    void record(bool on);
    std::vector<double> takeRecorded();
    QQuickWindow *window() const { return m_window; }

private:
    QQuickWindow *m_window;
    std::atomic<int> m_frames{0};
    std::atomic<double> m_lastFrameMs{0};
    std::atomic<double> m_lastFrameThreadCpu{0};
    std::atomic<double> m_lastFrameProcessCpu{0};
    std::atomic<bool> m_recording{false};
    std::vector<double> m_recorded;
};

// The first object below root (QObject children and visual children) with that object name.
QObject *findObject(QObject *root, const QString &objectName);
// Every object below root, root included, visited once per path (QObject and visual children).
void forEachObject(QObject *root, const std::function<bool(QObject *)> &visit);
template <typename T> T *findObjectOfType(QObject *root) {
    T *found = nullptr;
    forEachObject(root, [&found](QObject *object) {
        found = qobject_cast<T *>(object);
        return found == nullptr;
    });
    return found;
}

// Calls a function when a signal given by its SIGNAL() text fires; for signals declared in QML.
class Relay : public QObject {
    Q_OBJECT
public:
    Relay(QObject *sender, const char *signal, std::function<void()> onFire);
public slots:
    void fire();

private:
    std::function<void()> m_onFire;
};

// "load average 1.93 2.10 2.05 on 2 cores", for the record of each run.
QByteArray machineLoad();
// The first item below root whose `text` property is text.
QQuickItem *findItemWithText(QQuickItem *root, const QString &text);

// Makes the window the active one (keys go to the active window's focus item) and waits until
// the item has the keyboard focus. False when it does not get it.
bool activate(QQuickWindow *window, QQuickItem *focusItem);

// Typed through the window's key delivery, as a keyboard or a keyboard-emulating scanner would.
void typeText(QWindow *window, const QString &text);
void pressKey(QWindow *window, Qt::Key key);
void clickAt(QWindow *window, QPointF scenePosition);
void clickItem(QQuickItem *item);

// A mouse drag in the window with real time stamps, one step per frame.
void mouseEvent(QWindow *window, int type, QPointF position, bool buttonDown);

} // namespace tallivo::bench
