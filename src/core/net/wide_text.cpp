/*
 * Turns raw bytes into a QString in two stages. A look at the first unit settles the byte order
 * and where the text starts; then a loop checks and appends one unit at a time. The first invalid
 * unit ends the decoding without a text, so no partial result gets out.
 */
#include "net/wide_text.h"

namespace tallivo {

bool isWideEncoding(QStringConverter::Encoding encoding) {
    using E = QStringConverter::Encoding;
    return encoding == E::Utf16 || encoding == E::Utf16LE || encoding == E::Utf16BE ||
           encoding == E::Utf32 || encoding == E::Utf32LE || encoding == E::Utf32BE;
}

std::optional<QString> decodeWide(QStringConverter::Encoding encoding, const QByteArray &bytes) {
    using E = QStringConverter::Encoding;
    const bool utf32 = encoding == E::Utf32 || encoding == E::Utf32LE || encoding == E::Utf32BE;
    const qsizetype unit = utf32 ? 4 : 2;
    bool little = encoding == E::Utf16LE || encoding == E::Utf32LE;
    // Captures little by reference, so the mark detection below can switch the order between
    // calls: the bytes 3D D8 give 0x3DD8, or 0xD83D once little is set.
    const auto read = [&](qsizetype at) {
        char32_t value = 0;
        for (qsizetype i = 0; i < unit; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[at + (little ? unit - 1 - i : i)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    qsizetype at = 0;
    if (bytes.size() >= unit) {
        if (encoding == E::Utf16 || encoding == E::Utf32) {
            little = false;
            if (read(0) == 0xFEFF) {
                at = unit;
            } else {
                // FF FE reads as 0xFFFE in big-endian order, so the same bytes are tried again
                // reversed, which gives 0xFEFF.
                little = true;
                if (read(0) == 0xFEFF)
                    at = unit;
                else
                    little = false;
            }
        } else if (read(0) == 0xFEFF) {
            at = unit;
        }
    }
    if ((bytes.size() - at) % unit != 0)
        return std::nullopt;
    QString text;
    text.reserve((bytes.size() - at) / unit);
    for (; at < bytes.size(); at += unit) {
        const char32_t value = read(at);
        if (utf32) {
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                return std::nullopt;
            text.append(QChar::fromUcs4(value));
        } else if (QChar::isHighSurrogate(value)) {
            // The size check must come first, as read does not check bounds itself.
            if (at + unit >= bytes.size() || !QChar::isLowSurrogate(read(at + unit)))
                return std::nullopt;
            text.append(QChar(char16_t(value)));
            at += unit;
            text.append(QChar(char16_t(read(at))));
        } else if (QChar::isLowSurrogate(value)) {
            return std::nullopt;
        } else {
            text.append(QChar(char16_t(value)));
        }
    }
    return text;
}

} // namespace tallivo
