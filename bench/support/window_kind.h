#pragma once

// Which window a benchmark measures. The program runs on xcb under X with the renderer Qt picks
// there (OpenGL, Mesa's llvmpipe on a machine without a GPU, a threaded render loop), and its keys
// come from the X server. Offscreen, Qt draws with its software renderer on the GUI thread and
// keys are handed to the window: cheaper, and not what the user waits for. The real window comes
// first; the offscreen figure is kept beside it, comparable with the runs before the real one.

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace tallivo::bench {

enum class WindowKind { real, offscreen };

// TALLIVO_BENCH_WINDOW=real or offscreen; nothing when unset or unknown.
std::optional<WindowKind> requestedWindowKind();

// Runs this program again with the same arguments once for each kind, the real window first, with
// TALLIVO_BENCH_WINDOW set; their output passes through. The first failure's exit status, else 0.
int runEachWindowKind(char **argv);

// What a process of that kind needs before its application object is made: the platform, and for
// the real window a display, an Xvfb of its own when DISPLAY is unset (stopped with this object).
// Programs it starts inherit the display.
class WindowSetup {
public:
    explicit WindowSetup(WindowKind kind);
    ~WindowSetup();
    WindowSetup(const WindowSetup &) = delete;
    WindowSetup &operator=(const WindowSetup &) = delete;

    bool ok() const { return m_ok; }
    WindowKind kind() const { return m_kind; }
    // The heading printed before the figures: "window: real (…)" or "window: offscreen (…)".
    QByteArray heading() const;
    // For a program started from here to show its window the same way.
    QStringList childEnvironment() const;

private:
    WindowKind m_kind;
    bool m_ok = true;
    pid_t m_xvfb = -1;
    QByteArray m_display;
};

} // namespace tallivo::bench
