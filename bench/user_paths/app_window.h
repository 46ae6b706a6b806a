#pragma once

// The program's own window, built the way main() builds it (same QML module, style, fonts and
// initial property), over the in-process demo server and a credential store in memory, already
// signed in: what a user sees after the login, without the keychain of a desktop session.

#include "app_fixture.h"
#include "demo_server.h"
#include "entities/checkin_mode.h"
#include "entities/escort_checkin_mode.h"
#include "first_frame_probe.h"
#include "window_harness.h"
#include "window_kind.h"
#include "json/json.h"

#include <QProcess>

#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace tallivo::bench {

// Process-wide setup as main() does it; call once after the QApplication is made.
void setUpLikeMain();

// The program's window as main() loads it, over that context, up to its first frame.
bool loadProgramWindow(LoadedWindow &view, AppContext *context);
// The floor window of bench/floor loaded into this process, beside the program's window.
bool loadFloorWindow(LoadedWindow &view, const QString &qmlFile);
// The floor program (bench_floor_window) started on its own until its first frame, with its memory
// then, the way the setup shows windows. False with a message.
bool startFloorProgram(const WindowSetup &setup, ProcMemory *memory);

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

    QQuickWindow *window() const { return m_view.window(); }
    FrameClock &frames() const { return m_view.frames(); }
    QObject *find(const QString &objectName) const { return m_view.find(objectName); }
    testing::AppFixture &fixture() { return m_fixture; }
    QString accessToken() const { return m_accessToken; }

private:
    testing::AppFixture m_fixture;
    LoadedWindow m_view;
    QString m_accessToken;
};

} // namespace tallivo::bench
