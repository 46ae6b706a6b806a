#pragma once

// Keys as the X server delivers them (XTest): a keyboard or a keyboard-emulating scanner at a
// real window goes through the server and the platform's keyboard handling, which events handed to
// the window directly skip.

#include <QString>

#include <memory>

namespace tallivo::bench {

class XKeyboard {
public:
    // Connects to the display in DISPLAY; ok() is false when there is none or it has no XTest.
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    bool ok() const;
    // Each character pressed and released, with Shift where the keymap puts it on the second
    // level; to the window that has the X input focus. False for a character the keymap lacks.
    bool type(const QString &text);
    // Return or BackSpace; false for other keys.
    bool press(int qtKey);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace tallivo::bench
