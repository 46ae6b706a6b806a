/*
 * Sends key presses to the X server through XTest, so that they reach the focused window like a
 * keyboard's. The constructor connects and looks up the Shift key; type() and press() turn their
 * input into key symbols for tap(), then flush. Without a usable connection both return false.
 */
#include "x_keys.h"

#include <Qt>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tallivo::bench {

// A connection of its own, so that nothing here reads or writes on the one Qt's event loop uses.
struct XKeyboard::Connection {
    Display *display = nullptr;
    KeyCode shift = 0;

    ~Connection() {
        if (display)
            XCloseDisplay(display);
    }

    bool tap(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (code == 0)
            return false;
        // With a US keymap, 'A' is not on level 0 of its key but on level 1, so Shift is held
        // around it; 'a' and '1' go without.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol &&
                             XkbKeycodeToKeysym(display, code, 0, 1) == symbol;
        if (shifted)
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
        return true;
    }
};

XKeyboard::XKeyboard()
    : m_x(std::make_unique<Connection>()) {
    m_x->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_x->display && !XTestQueryExtension(m_x->display, &event, &error, &major, &minor)) {
        // Closing here leaves one test for later code: a non-null display also has XTest.
        XCloseDisplay(m_x->display);
        m_x->display = nullptr;
    }
    if (m_x->display)
        m_x->shift = XKeysymToKeycode(m_x->display, XK_Shift_L);
}

XKeyboard::~XKeyboard() = default;

bool XKeyboard::ok() const {
    return m_x->display != nullptr && m_x->shift != 0;
}

bool XKeyboard::type(const QString &text) {
    bool typed = ok();
    // After the first failure nothing more is tapped, but the characters before it are still sent.
    for (const QChar c : text) {
        // Latin-1 characters are their own key symbols.
        typed = typed && c.unicode() < 0x100 && m_x->tap(KeySym(c.unicode()));
    }
    // Xlib buffers requests; unflushed, the key events could stay in this process.
    if (ok())
        XFlush(m_x->display);
    return typed;
}

bool XKeyboard::press(int qtKey) {
    KeySym symbol = NoSymbol;
    if (qtKey == Qt::Key_Return)
        symbol = XK_Return;
    else if (qtKey == Qt::Key_Backspace)
        symbol = XK_BackSpace;
    if (!ok() || symbol == NoSymbol || !m_x->tap(symbol))
        return false;
    XFlush(m_x->display);
    return true;
}

} // namespace tallivo::bench
