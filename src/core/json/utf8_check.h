#pragma once

namespace tallivo {

// The UTF-8 rules of RFC 3629, a byte at a time: no overlong forms, no surrogates, nothing beyond
// U+10FFFF. The same rules decide whether a body is UTF-8 text at all.
class Utf8Check {
public:
    // False once the bytes so far cannot be UTF-8.
    bool feed(unsigned char byte) {
        if (m_pending == 0) {
            if (byte < 0x80)
                return true;
            if (byte >= 0xC2 && byte <= 0xDF) {
                m_pending = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                m_pending = 2;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                m_pending = 3;
            } else {
                return false;
            }
            // The second byte's range is narrower after these leads.
            m_low = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
            m_high = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
            return true;
        }
        if (byte < m_low || byte > m_high)
            return false;
        m_low = 0x80;
        m_high = 0xBF;
        --m_pending;
        return true;
    }
    // Whether the bytes end on a whole character.
    bool complete() const { return m_pending == 0; }

private:
    int m_pending = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

} // namespace tallivo
