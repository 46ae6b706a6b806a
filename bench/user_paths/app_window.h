#pragma once

// The program's own window, built the way main() builds it (same QML module, style, fonts and
// initial property), over the in-process demo server and a credential store in memory, already
// signed in: what a user sees after the login, without the keychain of a desktop session.

#include "bench_support.h"
#include "demo_server.h"
#include "entities/checkin_mode.h"
#include "entities/escort_checkin_mode.h"
#include "support/app_fixture.h"
#include "json/json.h"

#include <QProcess>
#include <QQmlApplicationEngine>

#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace tallivo::bench {

// Process-wide setup as main() does it; call once after the QApplication is made.
void setUpLikeMain();

// The demo server's bundled seed, as a document to vary; null when it cannot be read.
OrderedJson bundledSeed();
// Writes the seed as seed.json into dir; the file's path, or empty with a message.
QString writeSeedFile(const QString &dir, const OrderedJson &seed);

// A demo server in a process of its own (bench_user_paths serve), so that its building and
// sending of large answers is neither on the window's thread nor in its memory.
struct ServerProcess {
    QUrl baseUrl;
    QUrl testBaseUrl;
    QString caCertificateFile;
    QString accessToken;
    QString refreshToken;
};
// The serve mode: starts the server over the seed file, lets prepare set it up, prints what the
// window needs on one line and serves until its standard input closes.
int runServer(const QString &seedFile,
              const std::function<void(demo::DemoServer &)> &prepare = nullptr);

// Opens the store and saves a session for the tokens (valid for a day) and the scanner modes, as
// a sign-in leaves them; throws what the store throws.
void saveSession(const ServiceContext &services, const QString &accessToken,
                 const QString &refreshToken, CheckinMode checkinMode,
                 EscortCheckinMode escortMode);

// Runs this program's serve mode as a child process and stops it when destroyed.
class ServerChild {
public:
    ServerChild() = default;
    ServerChild(const ServerChild &) = delete;
    ServerChild &operator=(const ServerChild &) = delete;
    ~ServerChild();

    // Over the seed file (the demo server's own seed when empty); false with a message on failure.
    bool start(const QString &seedFile = {});
    const ServerProcess *server() const { return m_server ? &*m_server : nullptr; }

private:
    QProcess m_process;
    std::optional<ServerProcess> m_server;
};

class AppWindow {
public:
    explicit AppWindow(demo::DemoServerOptions options = {});

    // Starts the server, signs in with these modes, loads the window and waits until the menu
    // shows the CHECKIN tab with the focus in its scan field. False with a message on failure.
    // With a server process, the window talks to it instead of the in-process server.
    bool start(CheckinMode checkinMode, EscortCheckinMode escortMode,
               const ServerProcess *server = nullptr);

    QQuickWindow *window() const { return m_window; }
    FrameClock &frames() const { return *m_frames; }
    QObject *find(const QString &objectName) const;
    testing::AppFixture &fixture() { return m_fixture; }
    QString accessToken() const { return m_accessToken; }

private:
    testing::AppFixture m_fixture;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    FrameClock *m_frames = nullptr;
    QString m_accessToken;
};

// The floor window of bench/floor, loaded into this process.
class FloorWindow {
public:
    explicit FloorWindow(const QString &qmlFile);
    bool ok() const { return m_window != nullptr; }
    QQuickWindow *window() const { return m_window; }
    FrameClock &frames() const { return *m_frames; }
    QObject *find(const QString &objectName) const;

private:
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    FrameClock *m_frames = nullptr;
};

} // namespace tallivo::bench
