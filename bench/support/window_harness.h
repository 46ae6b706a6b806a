#pragma once

// What every window benchmark needs besides the measuring tools: a real event loop to wait in,
// frames as the window puts them on screen, objects found by name, a QML window loaded with its
// first frame waited for, and key and mouse input.

#include "measure.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;
class QWindow;

namespace tallivo::bench {

// Runs the event loop until done() holds or timeoutMs pass; done() is checked after every frame
// of the clock's window and at least every 5 ms. The loop is a real one: deleteLater() and
// everything else a running program does between frames happen as they would.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);
// Runs the event loop for that long.
void settle(int ms);

// Frames the window has put on screen, and when the last one was. With a threaded render loop a
// frame is put on screen on the render thread; the CPU time noted with it is still the GUI
// thread's (and the process's), so that it can be set against a reading taken on the GUI thread.
class FrameClock : public QObject {
public:
    explicit FrameClock(QQuickWindow *window);
    int frames() const { return m_frames.load(); }
    double lastFrameMs() const { return m_lastFrameMs.load(); }
    CpuTime lastFrameCpu() const {
        return {m_lastFrameGuiCpu.load(), m_lastFrameProcessCpu.load()};
    }

    // Waits for the first frame drawn from the scene as it is now: call on the GUI thread just
    // after the change to be seen. A frame whose scene was taken over before the change (a
    // threaded render loop may still be drawing one) does not count.
    void watchNextFrame();
    bool watchedFrameShown() const { return m_watchedMs.load() >= 0; }
    double watchedFrameMs() const { return m_watchedMs.load(); }
    CpuTime watchedFrameCpu() const { return {m_watchedGuiCpu.load(), m_watchedProcessCpu.load()}; }

    // Every frame's time, while recording.
    void record(bool on);
    std::vector<double> takeRecorded();
    QQuickWindow *window() const { return m_window; }
    // "OpenGL (llvmpipe …), threaded render loop", once a frame has been drawn.
    QByteArray renderer() const;

private:
    void onFrameSwapped();

    QQuickWindow *m_window;
    clockid_t m_guiCpuClock;
    std::atomic<int> m_frames{0};
    // Scene synchronisations so far; a frame shows the scene of the last one before it.
    std::atomic<int> m_syncs{0};
    std::atomic<double> m_lastFrameMs{0};
    std::atomic<double> m_lastFrameGuiCpu{0};
    std::atomic<double> m_lastFrameProcessCpu{0};
    std::atomic<double> m_watchedMs{-1};
    std::atomic<double> m_watchedGuiCpu{0};
    std::atomic<double> m_watchedProcessCpu{0};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_renderThread{false};
    mutable QMutex m_mutex; // guards what follows
    int m_watchAfterSync = -1;
    std::vector<double> m_recorded;
    QByteArray m_glRenderer;
};

// A QML window loaded into this process: the program's own or a floor.
class LoadedWindow {
public:
    LoadedWindow();
    ~LoadedWindow();
    // Loads the file with these initial properties (as main() hands the program its context),
    // makes the window the active one and waits for its first frame. False with a message.
    bool load(const QUrl &qml, const QVariantMap &initialProperties = {});
    QQuickWindow *window() const { return m_window; }
    FrameClock &frames() const { return *m_frames; }
    // The first object of the window's content with that object name.
    QObject *find(const QString &objectName) const;

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    FrameClock *m_frames = nullptr;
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

// The first item below root whose `text` property is text.
QQuickItem *findItemWithText(QQuickItem *root, const QString &text);

// Makes the window the active one (keys go to the active window's focus item) and waits until
// the item has the keyboard focus. False when it does not get it.
bool activate(QQuickWindow *window, QQuickItem *focusItem);

// Keys go through the X server (XTest) from here on, as a keyboard's do at a real window; without
// this they are handed to the window (QTest). False, with a message, when the display has no
// XTest.
bool sendKeysThroughX();
// Typed as a keyboard or a keyboard-emulating scanner would: through the X server to the window
// that has the input focus, or handed to this window.
void typeText(QWindow *window, const QString &text);
void pressKey(QWindow *window, Qt::Key key);
void clickAt(QWindow *window, QPointF scenePosition);
void clickItem(QQuickItem *item);

// A mouse event in the window with a real time stamp.
void mouseEvent(QWindow *window, int type, QPointF position, bool buttonDown);

} // namespace tallivo::bench
