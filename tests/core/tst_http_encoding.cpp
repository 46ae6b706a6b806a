#include "entities/failure.h"
#include "services/http_client.h"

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
};

void TestHttpEncoding::formEncoding_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("plain") << QStringLiteral("anna@example.org")
                           << QByteArray("anna%40example.org");
    QTest::newRow("blanks") << QStringLiteral(" a  b ") << QByteArray("+a++b+");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Öß")
                             << QByteArray("J%C3%BCrgen+%C3%96%C3%9F");
    QTest::newRow("separators") << QStringLiteral("a&b=c+d") << QByteArray("a%26b%3Dc%2Bd");
    QTest::newRow("kept") << QStringLiteral("*-._") << QByteArray("*-._");
    QTest::newRow("tilde and percent") << QStringLiteral("~%") << QByteArray("%7E%25");
    QTest::newRow("line break") << QStringLiteral("a\r\nb") << QByteArray("a%0D%0Ab");
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestHttpEncoding::formEncoding() {
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);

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
    QTest::newRow("blank and plus") << QStringLiteral("a b+c") << QStringLiteral("a%20b%2Bc");
    QTest::newRow("umlaut") << QStringLiteral("Müller") << QStringLiteral("M%C3%BCller");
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
    QTest::newRow("no content type") << QByteArray() << utf8 << QStringLiteral("GrÃ¼Ã\u009Fe");
    QTest::newRow("no charset") << QByteArray("application/json") << QByteArray("Gr\xfc\xdf")
                                << QStringLiteral("Grüß");
    QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << utf8
                           << QStringLiteral("Grüße");
    QTest::newRow("quoted, upper case")
        << QByteArray("text/plain;CHARSET=\"UTF-8\"") << utf8 << QStringLiteral("Grüße");
    QTest::newRow("other parameters first")
        << QByteArray("text/plain; format=flowed; charset=utf-8") << utf8
        << QStringLiteral("Grüße");
    QTest::newRow("latin-1 named") << QByteArray("text/plain; charset=ISO-8859-1")
                                   << QByteArray("\xe4") << QStringLiteral("ä");
    QTest::newRow("unknown charset")
        << QByteArray("text/plain; charset=x-made-up") << QByteArray("\xe4") << QStringLiteral("ä");
    QTest::newRow("empty charset")
        << QByteArray("text/plain; charset=") << QByteArray("\xe4") << QStringLiteral("ä");
    QTest::newRow("invalid utf-8") << QByteArray("application/json; charset=utf-8")
                                   << QByteArray("{\"a\":\"\xe4\"}") << QString();
    QTest::newRow("truncated utf-8")
        << QByteArray("application/json; charset=utf-8") << QByteArray("\xc3") << QString();
    QTest::newRow("empty body") << QByteArray("application/json; charset=utf-8") << QByteArray()
                                << QStringLiteral("");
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
    if (text.isNull()) {
        QVERIFY_THROWS_EXCEPTION(FormatFailure, response.text());
    } else {
        QCOMPARE(response.text(), text);
    }
}

QTEST_GUILESS_MAIN(TestHttpEncoding)
#include "tst_http_encoding.moc"
