/*
 * Checks form encoding, path segments and the decoding of response bodies as plain functions, with
 * no server involved. Each test slot runs once per row of the _data slot that Qt Test pairs with
 * it by name, and fetches its columns under the names given to addColumn. The encoding tests
 * compare exact output. The two body tests fill an HttpResponse by hand and read text(), and a
 * null expected text stands for a body that must end in FormatFailure.
 */
#include "entities/failure.h"
#include "net/http_message.h"
#include "net/percent_encoding.h"

#include <QTest>

using namespace tallivo;

class TestHttpEncoding : public QObject {
    Q_OBJECT

private slots:
    void formEncoding_data();
    void formEncoding();
    void pathSegment_data();
    void pathSegment();
    void bodyText_data();
    void bodyText();
    void wideCharsets_data();
    void wideCharsets();
};

void TestHttpEncoding::formEncoding_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("plain") << QStringLiteral("anna@example.org")
                           << QByteArray("anna%40example.org");
    // Blanks are neither trimmed nor merged: the four in the value come out as four "+".
    QTest::newRow("blanks") << QStringLiteral(" a  b ") << QByteArray("+a++b+");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Öß")
                             << QByteArray("J%C3%BCrgen+%C3%96%C3%9F");
    // A "+" in the value has to become %2B, because a bare "+" already stands for a blank; "&" and
    // "=" would otherwise split the pair.
    QTest::newRow("separators") << QStringLiteral("a&b=c+d") << QByteArray("a%26b%3Dc%2Bd");
    QTest::newRow("kept") << QStringLiteral("*-._") << QByteArray("*-._");
    // Form encoding escapes "~", while pathSegment_data expects a path segment to keep it.
    QTest::newRow("tilde and percent") << QStringLiteral("~%") << QByteArray("%7E%25");
    QTest::newRow("line break") << QStringLiteral("a\r\nb") << QByteArray("a%0D%0Ab");
    // The character is two UTF-16 units in the QString but one four-byte UTF-8 sequence, so the
    // units cannot be encoded one by one.
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestHttpEncoding::formEncoding() {
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);

    // Names are encoded like values, and fields keep their order. In the "empty" row the result is
    // "first=&na+me=": a field without a value keeps its "=".
    QCOMPARE(encodeForm({{QStringLiteral("first"), value}, {QStringLiteral("na me"), value}}),
             "first=" + encoded + "&na+me=" + encoded);
}

void TestHttpEncoding::pathSegment_data() {
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("unreserved") << QStringLiteral("Ab9-._~") << QStringLiteral("Ab9-._~");
    QTest::newRow("slash") << QStringLiteral("a/../b") << QStringLiteral("a%2F..%2Fb");
    QTest::newRow("query and fragment")
        << QStringLiteral("x?y=1#z") << QStringLiteral("x%3Fy%3D1%23z");
    // In a path a blank is %20, not the "+" of a form.
    QTest::newRow("blank and plus") << QStringLiteral("a b+c") << QStringLiteral("a%20b%2Bc");
    QTest::newRow("umlaut") << QStringLiteral("Müller") << QStringLiteral("M%C3%BCller");
    // Input is never taken as already encoded: its "%" becomes %25, so decoding once gives back
    // the same three characters.
    QTest::newRow("percent") << QStringLiteral("%2F") << QStringLiteral("%252F");
    QTest::newRow("dots") << QStringLiteral("...") << QStringLiteral("...");
}

void TestHttpEncoding::pathSegment() {
    QFETCH(QString, segment);
    QFETCH(QString, encoded);

    QCOMPARE(encodePathSegment(segment), encoded);
}

void TestHttpEncoding::bodyText_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // null: reading fails

    const QByteArray utf8 = QStringLiteral("Grüße").toUtf8();
    // The header is left out for a null content type, and the body is then read as Latin-1, one
    // character per byte: C3 BC turns into "Ã¼" instead of "ü".
    QTest::newRow("no content type") << QByteArray() << utf8 << QStringLiteral("GrÃ¼Ã\u009Fe");
    QTest::newRow("no charset") << QByteArray("application/json") << QByteArray("Gr\xfc\xdf")
                                << QStringLiteral("Grüß");
    QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << utf8
                           << QStringLiteral("Grüße");
    // The parameter's name and its value match in either case, and the quotes are not part of the
    // value.
    QTest::newRow("quoted, upper case")
        << QByteArray("text/plain;CHARSET=\"UTF-8\"") << utf8 << QStringLiteral("Grüße");
    QTest::newRow("other parameters first")
        << QByteArray("text/plain; format=flowed; charset=utf-8") << utf8
        << QStringLiteral("Grüße");
    QTest::newRow("latin-1 named") << QByteArray("text/plain; charset=ISO-8859-1")
                                   << QByteArray("\xe4") << QStringLiteral("ä");
    // A charset nobody knows is no failure; the body falls back to Latin-1, where E4 is "ä".
    QTest::newRow("unknown charset")
        << QByteArray("text/plain; charset=x-made-up") << QByteArray("\xe4") << QStringLiteral("ä");
    QTest::newRow("empty charset")
        << QByteArray("text/plain; charset=") << QByteArray("\xe4") << QStringLiteral("ä");
    // E4 opens a three-byte sequence in UTF-8, but a quote follows it. The whole body fails; no
    // replacement character is put in.
    QTest::newRow("invalid utf-8") << QByteArray("application/json; charset=utf-8")
                                   << QByteArray("{\"a\":\"\xe4\"}") << QString();
    // C3 announces a second byte that never comes, which shows only when the end of the body is
    // checked too.
    QTest::newRow("truncated utf-8")
        << QByteArray("application/json; charset=utf-8") << QByteArray("\xc3") << QString();
    QTest::newRow("empty body") << QByteArray("application/json; charset=utf-8") << QByteArray()
                                << QStringLiteral("");
}

// Qt's own UTF-16 and UTF-32 decoders pass broken input without an error; these must fail the
// body like broken UTF-8 does.
void TestHttpEncoding::wideCharsets_data() {
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // null: reading fails

    // Takes ints, since values above 0x7F would be a narrowing error in a list of signed chars.
    // Appending one by one also keeps zero bytes, at which a C string would end.
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray out;
        for (const int value : values)
            out.append(char(value));
        return out;
    };
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // With no mark, plain "utf-16" is read big-endian.
    QTest::newRow("utf-16, big-endian without mark")
        << QByteArray("utf-16") << bytes({0x00, 0x41, 0x00, 0xFC}) << QStringLiteral("Aü");
    // The mark sets the byte order and is not part of the text.
    QTest::newRow("utf-16, little-endian mark")
        << QByteArray("UTF-16") << bytes({0xFF, 0xFE, 0x41, 0x00}) << QStringLiteral("A");
    QTest::newRow("utf-16, big-endian mark")
        << QByteArray("utf-16") << bytes({0xFE, 0xFF, 0x00, 0x41}) << QStringLiteral("A");
    // The units are D834 and DD1E: 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
    QTest::newRow("utf-16le, surrogate pair")
        << QByteArray("utf-16le") << bytes({0x34, 0xD8, 0x1E, 0xDD}) << clef;
    QTest::newRow("utf-16be") << QByteArray("UTF-16BE") << bytes({0x00, 0x7B, 0x00, 0x7D})
                              << QStringLiteral("{}");
    QTest::newRow("utf-16, odd number of bytes")
        << QByteArray("utf-16") << bytes({0x00, 0x41, 0x00}) << QString();
    QTest::newRow("utf-16le, odd number of bytes")
        << QByteArray("utf-16le") << bytes({0x41, 0x00, 0x42}) << QString();
    QTest::newRow("utf-16, mark and one byte")
        << QByteArray("utf-16") << bytes({0xFF, 0xFE, 0x41}) << QString();
    QTest::newRow("utf-16be, lone high surrogate")
        << QByteArray("utf-16be") << bytes({0xD8, 0x00, 0x00, 0x41}) << QString();
    // Nothing after the high surrogate contradicts it, so only a check at the end of the input
    // finds it.
    QTest::newRow("utf-16le, high surrogate at the end")
        << QByteArray("utf-16le") << bytes({0x41, 0x00, 0x00, 0xD8}) << QString();
    QTest::newRow("utf-16le, lone low surrogate")
        << QByteArray("utf-16le") << bytes({0x00, 0xDC, 0x41, 0x00}) << QString();
    QTest::newRow("utf-32, big-endian without mark")
        << QByteArray("utf-32") << bytes({0x00, 0x00, 0x00, 0x41}) << QStringLiteral("A");
    QTest::newRow("utf-32le, outside the BMP")
        << QByteArray("utf-32le") << bytes({0x1E, 0xD1, 0x01, 0x00}) << clef;
    QTest::newRow("utf-32, ff ff ff ff")
        << QByteArray("utf-32") << bytes({0xFF, 0xFF, 0xFF, 0xFF}) << QString();
    // The value is 0x110000, one more than the last code point.
    QTest::newRow("utf-32be, beyond U+10FFFF")
        << QByteArray("utf-32be") << bytes({0x00, 0x11, 0x00, 0x00}) << QString();
    QTest::newRow("utf-32le, surrogate")
        << QByteArray("utf-32le") << bytes({0x00, 0xD8, 0x00, 0x00}) << QString();
    // The first four bytes are a valid "A"; the one left over still fails the body.
    QTest::newRow("utf-32le, five bytes")
        << QByteArray("utf-32le") << bytes({0x41, 0x00, 0x00, 0x00, 0x42}) << QString();
}

void TestHttpEncoding::wideCharsets() {
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    HttpResponse response;
    response.statusCode = 200;
    response.headers.insert("content-type", "application/json; charset=" + charset);
    response.body = body;
    if (text.isNull()) {
        QVERIFY_THROWS_EXCEPTION(FormatFailure, response.text());
    } else {
        QCOMPARE(response.text(), text);
    }
}

void TestHttpEncoding::bodyText() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    HttpResponse response;
    response.statusCode = 200;
    if (!contentType.isNull()) {
        response.headers.insert("content-type", contentType);
    }
    response.body = body;
    // This has to be isNull() and not isEmpty(): the "empty body" row expects "", which is empty
    // but not null, and must be read without a failure.
    if (text.isNull()) {
        QVERIFY_THROWS_EXCEPTION(FormatFailure, response.text());
    } else {
        QCOMPARE(response.text(), text);
    }
}

QTEST_GUILESS_MAIN(TestHttpEncoding)
#include "tst_http_encoding.moc"
