/*
 * Loads a QML window, drives it with key and mouse input, and times the frames it draws. Waiting
 * is done in a nested event loop, so the window goes on working meanwhile. FrameClock gets its
 * signals directly on the thread that renders, which may not be the GUI thread; its state is
 * therefore shared through atomics and a mutex. Keys go through the X server once sendKeysThroughX
 * has succeeded, and through QTest otherwise. Objects are found by name or by text across both the
 * object tree and the visual tree.
 */
#include "window_harness.h"

#include "x_keys.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointingDevice>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <pthread.h>

namespace tallivo::bench {

// Checks done at once, then every 5 ms, after frames and at the deadline. It may thus be called
// many times and must not depend on how often. Other events and timers of the application run
// during the wait.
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
        // One last look, so a condition that came true since the last poll still counts as met.
        timedOut = !done();
        loop.quit();
    });
    // Frames end most waits: look at once rather than at the next poll.
    std::vector<QMetaObject::Connection> frameConnections;
    // Covers the windows that exist now; for one that opens during the wait, the poll timer has to
    // do.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            frameConnections.push_back(QObject::connect(
                quick, &QQuickWindow::frameSwapped, &loop,
                [&] {
                    // The signal may come from the render thread. The queued connection brings
                    // this check to the thread of the loop, where done may touch GUI objects.
                    if (done())
                        loop.quit();
                },
                Qt::QueuedConnection));
    }
    poll.start();
    deadline.start(timeoutMs);
    loop.exec();
    // The handlers refer to locals of this call, so none may stay connected after it.
    for (const auto &connection : frameConnections)
        QObject::disconnect(connection);
    return !timedOut;
}

void settle(int ms) {
    const double end = nowMs() + ms;
    // The timeout lies a second beyond the end, so that the condition ends the wait and not the
    // deadline.
    waitUntil([end] { return nowMs() >= end; }, ms + 1000);
}

// The window is the parent and deletes the clock. It has to be constructed on the GUI thread,
// whose CPU clock it takes here so that another thread can read it later.
FrameClock::FrameClock(QQuickWindow *window)
    : QObject(window)
    , m_window(window) {
    if (pthread_getcpuclockid(pthread_self(), &m_guiCpuClock) != 0)
        m_guiCpuClock = CLOCK_THREAD_CPUTIME_ID;
    // A threaded render loop synchronises and swaps on its render thread, the basic one on the
    // GUI thread: take each where it happens.
    connect(
        window, &QQuickWindow::afterSynchronizing, this, [this] { m_syncs.fetch_add(1); },
        Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &FrameClock::onFrameSwapped,
            Qt::DirectConnection);
    connect(
        window, &QQuickWindow::afterRendering, this,
        [this] {
            // The context is current only on the rendering thread while it renders, so the name is
            // asked for here, once. Without OpenGL there is no context and the name stays empty.
            QOpenGLContext *context = QOpenGLContext::currentContext();
            const auto *name = context ? context->functions()->glGetString(GL_RENDERER) : nullptr;
            const QMutexLocker lock(&m_mutex);
            m_glRenderer = name ? QByteArray(reinterpret_cast<const char *>(name)) : QByteArray();
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

void FrameClock::onFrameSwapped() {
    // The clocks are read first, so that waiting for the mutex below does not add to the frame's
    // time.
    const double at = nowMs();
    timespec gui{};
    clock_gettime(m_guiCpuClock, &gui);
    const double guiCpu = double(gui.tv_sec) * 1e3 + double(gui.tv_nsec) / 1e6;
    const double processCpu = cpuNow().process;
    m_lastFrameMs.store(at);
    m_lastFrameGuiCpu.store(guiCpu);
    m_lastFrameProcessCpu.store(processCpu);
    // The clock lives on the GUI thread, so a swap on another thread means a threaded render loop.
    m_renderThread.store(QThread::currentThread() != thread());
    {
        const QMutexLocker lock(&m_mutex);
        // A frame synchronised before the watch began cannot show a later change. With 7 syncs at
        // that point, a swap that still sees 7 is passed over, and the one after sync 8 is taken.
        if (m_watchAfterSync >= 0 && m_watchedMs.load() < 0 && m_syncs.load() > m_watchAfterSync) {
            m_watchedGuiCpu.store(guiCpu);
            m_watchedProcessCpu.store(processCpu);
            // Stored last, so a reader who sees a time of 0 or more also finds the CPU figures of
            // that frame.
            m_watchedMs.store(at);
        }
        if (m_recording.load())
            m_recorded.push_back(at);
    }
    // Counted last for the same reason: whoever waits for the count to rise finds this frame's
    // values in place.
    m_frames.fetch_add(1);
}

void FrameClock::watchNextFrame() {
    // Clears the old result and sets the new mark under one lock, so that no frame is judged by
    // half of the change.
    const QMutexLocker lock(&m_mutex);
    m_watchedMs.store(-1);
    m_watchAfterSync = m_syncs.load();
}

void FrameClock::record(bool on) {
    // Stopping keeps the times recorded so far until takeRecorded fetches them.
    m_recording.store(on);
}

std::vector<double> FrameClock::takeRecorded() {
    std::vector<double> recorded;
    const QMutexLocker lock(&m_mutex);
    // Swapping with an empty list holds the lock only briefly and begins a new series.
    recorded.swap(m_recorded);
    return recorded;
}

// Ask after the first frame: the OpenGL name and the kind of render loop are learnt only while
// drawing.
QByteArray FrameClock::renderer() const {
    QByteArray api;
    switch (m_window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        api = "Qt's software renderer";
        break;
    case QSGRendererInterface::OpenGL:
        api = "OpenGL";
        break;
    default:
        api =
            "graphics API " + QByteArray::number(int(m_window->rendererInterface()->graphicsApi()));
    }
    const QMutexLocker lock(&m_mutex);
    if (!m_glRenderer.isEmpty())
        api += " (" + m_glRenderer + ')';
    return api +
           (m_renderThread.load() ? ", threaded render loop" : ", render loop on the GUI thread");
}

LoadedWindow::LoadedWindow() = default;

// Defined where QQmlApplicationEngine is a complete type, which the unique_ptr needs to delete it.
LoadedWindow::~LoadedWindow() = default;

bool LoadedWindow::load(const QUrl &qml, const QVariantMap &initialProperties) {
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Import path and properties must be set before load, which creates the objects. The engine
    // owns the window it creates, so m_window is valid only as long as m_engine.
    m_engine->setInitialProperties(initialProperties);
    m_engine->load(qml);
    if (!m_engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window) {
        std::fprintf(stderr, "%s did not load as a window\n", qPrintable(qml.toString()));
        return false;
    }
    m_frames = new FrameClock(m_window);
    m_window->requestActivate();
    if (!waitUntil([this] { return m_frames->frames() > 0; })) {
        std::fprintf(stderr, "%s drew no frame\n", qPrintable(qml.toString()));
        return false;
    }
    return true;
}

QObject *LoadedWindow::find(const QString &objectName) const {
    // The search starts at the content item, so objects that hang only on the window itself are
    // not found.
    return m_window ? findObject(m_window->contentItem(), objectName) : nullptr;
}

QObject *findObject(QObject *root, const QString &objectName) {
    QObject *found = nullptr;
    forEachObject(root, [&](QObject *object) {
        if (object->objectName() == objectName)
            found = object;
        // Returning false ends the whole walk, so the first match is kept.
        return found == nullptr;
    });
    return found;
}

// Visits an object before its children and stops everywhere once visit returns false. An item
// whose owner and visual parent differ can be visited twice. The walk runs over the live child
// lists, so visit must not add or remove objects.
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
                // Items made by views often have another owner than their visual parent. Those
                // owned by this object were already covered by the loop above.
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
    // The signal is given as text in the form the SIGNAL macro makes, which also reaches signals
    // declared in QML. If there is no such signal, onFire is never called.
    if (!connect(sender, signal, this, SLOT(fire())))
        std::fprintf(stderr, "no signal %s on %s\n", signal, sender->metaObject()->className());
}

void Relay::fire() {
    if (m_onFire)
        m_onFire();
}

QQuickItem *findItemWithText(QQuickItem *root, const QString &text) {
    if (!root)
        return nullptr;
    // The text must match exactly. An item without a text property reads as empty, so an empty
    // search text would match it.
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
    // Activation is up to the window system and arrives later as an event. The item must get the
    // focus by itself; this only waits for it.
    return waitUntil([=] { return window->isActive() && focusItem->hasActiveFocus(); }, 5000);
}

namespace {

// One keyboard for the whole process; while it is null, typeText and pressKey use QTest.
std::unique_ptr<XKeyboard> &xKeyboard() {
    static std::unique_ptr<XKeyboard> keyboard;
    return keyboard;
}

} // namespace

bool sendKeysThroughX() {
    auto keyboard = std::make_unique<XKeyboard>();
    if (!keyboard->ok()) {
        std::fprintf(stderr, "no X display with XTest to send keys through\n");
        return false;
    }
    xKeyboard() = std::move(keyboard);
    // Closed with the application, while the display is still there.
    qAddPostRoutine([] { xKeyboard().reset(); });
    return true;
}

void typeText(QWindow *window, const QString &text) {
    // Keys sent through X go to whichever window has the focus, not to the one passed in, so
    // activate must have succeeded before.
    if (XKeyboard *keyboard = xKeyboard().get()) {
        if (!keyboard->type(text))
            std::fprintf(stderr, "the X keymap cannot type %s\n", qPrintable(text));
        return;
    }
    // Each character is sent by its Latin-1 code, so the text has to stay within Latin-1.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void pressKey(QWindow *window, Qt::Key key) {
    if (XKeyboard *keyboard = xKeyboard().get()) {
        if (!keyboard->press(key))
            std::fprintf(stderr, "no X key for Qt key %d\n", int(key));
        return;
    }
    QTest::keyClick(window, key);
}

void clickAt(QWindow *window, QPointF scenePosition) {
    mouseEvent(window, QEvent::MouseButtonPress, scenePosition, true);
    mouseEvent(window, QEvent::MouseButtonRelease, scenePosition, false);
}

void clickItem(QQuickItem *item) {
    // Clicks the centre: an item of 100 by 40 is hit at its own point (50, 20), mapped to the
    // scene. The item must be in a window.
    clickAt(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void mouseEvent(QWindow *window, int type, QPointF position, bool buttonDown) {
    const auto eventType = QEvent::Type(type);
    // A move has no button of its own; whether it is a drag is told by the buttons held, from
    // buttonDown.
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, position, position, window->mapToGlobal(position), button,
                      buttonDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    // Handlers work out speeds and double clicks from timestamps, so all these events take theirs
    // from the same clock.
    event.setTimestamp(quint64(nowMs()));
    // sendEvent delivers at once, so the window's handlers have run when this returns.
    QCoreApplication::sendEvent(window, &event);
}

} // namespace tallivo::bench
