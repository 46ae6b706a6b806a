#pragma once

// The JSON reader under the listing decoder and the document parser. Internal to the core.

#include "json/json_feed.h"
#include "json/utf8_check.h"

#include <QByteArrayView>

#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace tallivo {

// A strict JSON reader (RFC 8259) over the pieces of a body, driving a handler with nlohmann's
// SAX calls. Written for the listings first, because the general parser spends most of a large
// answer's time copying each byte through its lexer: texts here are copied in runs, and only the
// bytes of the value at hand are kept. Containers are tracked on a stack of its own, so no depth of
// nesting recurses.
//
// Where it reads more than the general parser: that one takes a NUL byte for the end of the text
// and never looks at what follows, and refuses a whole answer for one number beyond a double's
// range. Here the whole text must be JSON, and such a number reaches the handler as an infinite
// double: whether the answer can do without its value is the reader's to judge.
template <typename Handler> class JsonScanner {
public:
    // At most byteOrderMarks UTF-8 marks are skipped before the text: a body's charset decoder
    // drops one, and the general parser skipped one more. Latin-1 text has none.
    JsonScanner(ListingFeed &feed, ListingEncoding encoding, Handler &handler,
                int byteOrderMarks = 2)
        : m_feed(feed)
        , m_latin1(encoding == ListingEncoding::latin1)
        , m_byteOrderMarks(m_latin1 ? 0 : byteOrderMarks)
        , m_handler(handler) {}

    enum class Outcome { parsed, notJson, notUtf8 };

    Outcome run() {
        const Outcome outcome = scan();
        if (outcome == Outcome::parsed || outcome == Outcome::notUtf8 || m_latin1)
            return outcome;
        // A body that fails as JSON and is not UTF-8 text either fails as the latter.
        return restIsUtf8() ? outcome : Outcome::notUtf8;
    }

private:
    struct Failed {
        Outcome outcome;
    };

    bool fill() {
        if (m_ended)
            return false;
        const QByteArrayView piece = m_feed.next();
        if (piece.isEmpty()) {
            m_ended = true;
            return false;
        }
        m_at = piece.data();
        m_end = m_at + piece.size();
        return true;
    }

    int peek() {
        if (m_at == m_end && !fill())
            return -1;
        return static_cast<unsigned char>(*m_at);
    }

    int get() {
        const int c = peek();
        if (c >= 0)
            ++m_at;
        return c;
    }

    // The byte c, just read, breaks the grammar. A byte outside ASCII is left for the check
    // whether the rest is UTF-8 text.
    [[noreturn]] void fail(int c, Outcome outcome = Outcome::notJson) {
        if (c >= 0x80)
            --m_at;
        throw Failed{outcome};
    }

    // The first byte of the next token; -1 at the end of the text. A NUL byte is no whitespace:
    // it breaks the grammar like any other stray byte.
    int nextToken() {
        for (;;) {
            while (m_at != m_end) {
                const char c = *m_at++;
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                    return static_cast<unsigned char>(c);
            }
            if (!fill())
                return -1;
        }
    }

    void skipByteOrderMarks() {
        for (int marks = 0; marks < m_byteOrderMarks && peek() == 0xEF; ++marks) {
            ++m_at;
            const int second = get();
            if (second != 0xBB)
                failInMark({0xEF}, second);
            const int third = get();
            if (third != 0xBF)
                failInMark({0xEF, 0xBB}, third);
        }
    }

    // The check whether the text is UTF-8 starts at the mark, with the byte that broke it.
    [[noreturn]] void failInMark(std::initializer_list<unsigned char> read, int next) {
        for (const unsigned char byte : read)
            m_check.feed(byte);
        if (next >= 0)
            --m_at;
        throw Failed{Outcome::notJson};
    }

    Outcome scan() {
        try {
            skipByteOrderMarks();
            int c = nextToken();
            for (;;) {
                // c starts a value. A container's elements are read by this loop, not by
                // recursion, so that any depth of nesting takes no stack.
                if (c == '{') {
                    m_handler.start_object(std::size_t(-1));
                    c = nextToken();
                    if (c != '}') {
                        m_open.push_back(true);
                        key(c);
                        c = nextToken();
                        continue;
                    }
                    m_handler.end_object();
                } else if (c == '[') {
                    m_handler.start_array(std::size_t(-1));
                    c = nextToken();
                    if (c != ']') {
                        m_open.push_back(false);
                        continue;
                    }
                    m_handler.end_array();
                } else {
                    scalar(c);
                }
                c = afterValue();
                if (c < 0)
                    return Outcome::parsed;
            }
        } catch (const Failed &failed) {
            return failed.outcome;
        }
    }

    // Closes the containers that end after a value; the start of the next value, or -1 when
    // the text is complete.
    int afterValue() {
        for (;;) {
            const int c = nextToken();
            if (m_open.empty()) {
                if (c >= 0)
                    fail(c);
                return -1;
            }
            const bool inObject = m_open.back();
            if (c == ',') {
                if (inObject)
                    key(nextToken());
                const int next = nextToken();
                if (next < 0)
                    fail(next);
                return next;
            }
            if (c != (inObject ? '}' : ']'))
                fail(c);
            m_open.pop_back();
            if (inObject)
                m_handler.end_object();
            else
                m_handler.end_array();
        }
    }

    // An object's key and its colon.
    void key(int c) {
        if (c != '"')
            fail(c);
        text();
        m_handler.key(m_text);
        const int colon = nextToken();
        if (colon != ':')
            fail(colon);
    }

    void scalar(int c) {
        switch (c) {
        case '"':
            text();
            m_handler.string(m_text);
            return;
        case 't':
            literal("rue");
            m_handler.boolean(true);
            return;
        case 'f':
            literal("alse");
            m_handler.boolean(false);
            return;
        case 'n':
            literal("ull");
            m_handler.null();
            return;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                number(c);
                return;
            }
            fail(c);
        }
    }

    void literal(const char *rest) {
        for (; *rest; ++rest) {
            const int c = get();
            if (c != *rest)
                fail(c);
        }
    }

    void number(int first) {
        m_number.clear();
        m_number.push_back(char(first));
        bool negative = first == '-';
        int c = first;
        if (negative) {
            c = get();
            if (c < '0' || c > '9')
                fail(c);
            m_number.push_back(char(c));
        }
        // Leading zeros are not JSON: a zero ends the whole part.
        if (c != '0') {
            while ((c = peek()) >= '0' && c <= '9') {
                m_number.push_back(char(c));
                ++m_at;
            }
        }
        bool whole = true;
        if (peek() == '.') {
            whole = false;
            m_number.push_back('.');
            ++m_at;
            digits();
        }
        c = peek();
        if (c == 'e' || c == 'E') {
            whole = false;
            m_number.push_back(char(c));
            ++m_at;
            c = peek();
            if (c == '+' || c == '-') {
                m_number.push_back(char(c));
                ++m_at;
            }
            digits();
        }
        if (whole && wholeNumber(negative))
            return;
        // Fractions, and whole numbers beyond 64 bits, are doubles; one beyond a double's range
        // is an infinity of its sign.
        static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        m_handler.number_float(strtod_l(m_number.c_str(), nullptr, cLocale), m_emptyText);
    }

    // At least one digit.
    void digits() {
        int c = get();
        if (c < '0' || c > '9')
            fail(c);
        m_number.push_back(char(c));
        while ((c = peek()) >= '0' && c <= '9') {
            m_number.push_back(char(c));
            ++m_at;
        }
    }

    // A whole number within 64 bits, signed or unsigned; false when beyond.
    bool wholeNumber(bool negative) {
        quint64 value = 0;
        for (std::size_t i = negative ? 1 : 0; i < m_number.size(); ++i) {
            const auto digit = quint64(m_number[i] - '0');
            if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
                return false;
            value = value * 10 + digit;
        }
        if (!negative) {
            m_handler.number_unsigned(value);
            return true;
        }
        constexpr quint64 lowest = quint64(std::numeric_limits<qint64>::max()) + 1;
        if (value > lowest)
            return false;
        m_handler.number_integer(value == lowest ? std::numeric_limits<qint64>::min()
                                                 : -qint64(value));
        return true;
    }

    // A text after its opening quote, into m_text as UTF-8.
    void text() {
        m_text.clear();
        for (;;) {
            const char *run = m_at;
            while (m_at != m_end) {
                const auto c = static_cast<unsigned char>(*m_at);
                if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
                    break;
                ++m_at;
            }
            m_text.append(run, std::size_t(m_at - run));
            const int c = get();
            if (c == '"')
                return;
            if (c < 0x20)
                fail(c);
            if (c == '\\') {
                escape();
            } else if (c < 0x80) {
                m_text.push_back(char(c)); // the run ended with its piece
            } else if (m_latin1) {
                m_text.push_back(char(0xC0 | (c >> 6)));
                m_text.push_back(char(0x80 | (c & 0x3F)));
            } else {
                character(c);
            }
        }
    }

    // A character of more than one byte, lead byte c; its bytes may span pieces.
    void character(int c) {
        Utf8Check check;
        if (!check.feed(static_cast<unsigned char>(c)))
            throw Failed{Outcome::notUtf8};
        m_text.push_back(char(c));
        while (!check.complete()) {
            const int next = get();
            // The end of the body within a character is no UTF-8 text either.
            if (next < 0 || !check.feed(static_cast<unsigned char>(next)))
                throw Failed{Outcome::notUtf8};
            m_text.push_back(char(next));
        }
    }

    void escape() {
        const int c = get();
        switch (c) {
        case '"':
        case '\\':
        case '/':
            m_text.push_back(char(c));
            return;
        case 'b':
            m_text.push_back('\b');
            return;
        case 'f':
            m_text.push_back('\f');
            return;
        case 'n':
            m_text.push_back('\n');
            return;
        case 'r':
            m_text.push_back('\r');
            return;
        case 't':
            m_text.push_back('\t');
            return;
        case 'u':
            break;
        default:
            fail(c);
        }
        char32_t code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF)
            fail(0);
        if (code >= 0xD800 && code <= 0xDBFF) {
            const int backslash = get();
            if (backslash != '\\')
                fail(backslash);
            const int u = get();
            if (u != 'u')
                fail(u);
            const char32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail(0);
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            m_text.push_back(char(code));
        } else if (code < 0x800) {
            m_text.push_back(char(0xC0 | (code >> 6)));
            m_text.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            m_text.push_back(char(0xE0 | (code >> 12)));
            m_text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            m_text.push_back(char(0x80 | (code & 0x3F)));
        } else {
            m_text.push_back(char(0xF0 | (code >> 18)));
            m_text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            m_text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            m_text.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    char32_t hex4() {
        char32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = get();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                fail(c);
            code = (code << 4) | char32_t(digit);
        }
        return code;
    }

    // Whether the bytes from the failure on are UTF-8 text; those before it were, as the text
    // was read up to it.
    bool restIsUtf8() {
        for (;;) {
            while (m_at != m_end) {
                if (!m_check.feed(static_cast<unsigned char>(*m_at++)))
                    return false;
            }
            if (!fill())
                return m_check.complete();
        }
    }

    ListingFeed &m_feed;
    const bool m_latin1;
    const int m_byteOrderMarks;
    Handler &m_handler;
    const char *m_at = nullptr;
    const char *m_end = nullptr;
    bool m_ended = false;
    std::vector<bool> m_open; // per open container: true for an object
    std::string m_text;
    std::string m_number;
    const std::string m_emptyText;
    Utf8Check m_check;
};

} // namespace tallivo
