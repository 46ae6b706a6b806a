/*
 * Runs the benchmark program once per window kind and gives each run the platform and display it
 * needs. The parent names the kind in an environment variable, starts its own executable again and
 * waits for it; the child reads the variable back. In the child, WindowSetup chooses the Qt
 * platform and, for a real window with no DISPLAY, starts an X server that it owns until
 * destruction. Qt reads these variables when the application object is made, so the setup has to
 * exist before that object and outlive it.
 */
#include "window_kind.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tallivo::bench {

namespace {

constexpr const char *kindVariable = "TALLIVO_BENCH_WINDOW";

const char *nameOf(WindowKind kind) {
    return kind == WindowKind::real ? "real" : "offscreen";
}

// Waits for the child and returns its exit status (128 + signal when a signal ended it).
int waitFor(pid_t pid) {
    int status = 0;
    // A signal handled in this process can interrupt the wait, so only other errors give up, with
    // status 1. A child ended by SIGKILL (9) yields 128 + 9 = 137.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts Xvfb on a free display with room for the program's window and a floor beside it; the
// display's name (":N") once the server is ready for clients, or empty.
QByteArray startXvfb(pid_t *pid) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // The child inherits the write end under the same number, and Xvfb writes its chosen display
    // number there.
    const QByteArray fd = QByteArray::number(fds[1]);
    const char *argv[] = {"Xvfb",         "-displayfd", fd.constData(), "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp",          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Its complaints about fonts and keymaps say nothing about the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawnp(pid, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, the pipe would not report end of file if Xvfb exited early, and
    // the loop would sit out its timeout.
    close(fds[1]);
    QByteArray number;
    // The number may arrive in pieces; only the newline shows that it is complete. Each poll waits
    // up to 10 s, and a timeout, an error or end of file all leave n at 0 or below.
    while (spawned == 0 && !number.endsWith('\n')) {
        pollfd descriptor{fds[0], POLLIN, 0};
        const int ready = poll(&descriptor, 1, 10000);
        if (ready < 0 && errno == EINTR)
            continue;
        char buffer[16];
        const ssize_t n = ready > 0 ? read(fds[0], buffer, sizeof buffer) : 0;
        if (n <= 0)
            break;
        number.append(buffer, n);
    }
    close(fds[0]);
    if (spawned != 0 || !number.endsWith('\n')) {
        if (spawned == 0) {
            // A server that started without reporting a display is ended and reaped here, since
            // the caller gets pid -1 and will not stop it.
            kill(*pid, SIGTERM);
            waitFor(*pid);
        }
        *pid = -1;
        return {};
    }
    return ':' + number.trimmed();
}

} // namespace

std::optional<WindowKind> requestedWindowKind() {
    const QByteArray value = qgetenv(kindVariable);
    if (value == "real")
        return WindowKind::real;
    if (value == "offscreen")
        return WindowKind::offscreen;
    return std::nullopt;
}

int runEachWindowKind(char **argv) {
    int result = 0;
    for (const WindowKind kind : {WindowKind::real, WindowKind::offscreen}) {
        qputenv(kindVariable, nameOf(kind));
        pid_t pid = -1;
        // Parent and child share this output, so text still buffered here would appear after the
        // child's.
        std::fflush(stdout);
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "cannot start the %s-window run\n", nameOf(kind));
            return 1;
        }
        const int status = waitFor(pid);
        // Both kinds run even when the first fails: statuses 2 then 0 return 2, and 0 then 3
        // return 3.
        if (result == 0)
            result = status;
        std::printf("\n");
    }
    qunsetenv(kindVariable);
    return result;
}

WindowSetup::WindowSetup(WindowKind kind)
    : m_kind(kind) {
    if (kind == WindowKind::offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    m_display = qgetenv("DISPLAY");
    if (m_display.isEmpty()) {
        m_display = startXvfb(&m_xvfb);
        if (m_display.isEmpty()) {
            std::fprintf(stderr, "no DISPLAY, and Xvfb did not start (scripts/install-deps "
                                 "installs it)\n");
            m_ok = false;
            return;
        }
        // Qt and XKeyboard both find their display through this variable.
        qputenv("DISPLAY", m_display);
    }
}

WindowSetup::~WindowSetup() {
    if (m_xvfb > 0) {
        kill(m_xvfb, SIGTERM);
        waitFor(m_xvfb);
    }
}

QByteArray WindowSetup::heading() const {
    if (m_kind == WindowKind::offscreen)
        return "window: offscreen (Qt's software renderer; keys handed to the window through "
               "QTest)";
    return "window: real (xcb on " + m_display +
           (m_xvfb > 0 ? ", an Xvfb of this run" : QByteArray()) +
           "; the renderer Qt picks there; keys as X events through XTest)";
}

QStringList WindowSetup::childEnvironment() const {
    return {m_kind == WindowKind::real ? QStringLiteral("QT_QPA_PLATFORM=xcb")
                                       : QStringLiteral("QT_QPA_PLATFORM=offscreen")};
}

} // namespace tallivo::bench
