// Answers read while they arrive: the HTTP client hands a body to a sink in pieces, and a guest
// listing is read from them on a worker. Whatever the pieces and their timing, the outcome is
// that of the whole answer; an answer cut short, or a client that goes away, ends the worker.

#include "await_task.h"
#include "demo_server.h"
#include "entities/failure.h"
#include "net/http_client.h"
#include "services/listing_answer.h"
#include "services/listing_download.h"

#include <QPointer>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tallivo;

namespace {

// A plain HTTP server that holds each request's connection and writes what the test says, when it
// says it: the pieces of an answer reach the client at the test's pace.
class PieceServer {
public:
    PieceServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { readRequest(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &path = QStringLiteral("/search")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Whether a whole request waits for its answer.
    bool waiting() const { return !m_socket.isNull(); }

    void write(const QByteArray &bytes) {
        m_socket->write(bytes);
        m_socket->flush();
    }

    void writeHead(int status, const QByteArray &contentType, qsizetype length) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
        if (!contentType.isNull())
            head += "Content-Type: " + contentType + "\r\n";
        write(head + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n");
    }

    void close() {
        if (m_socket)
            m_socket->disconnectFromHost();
    }

private:
    void readRequest(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() >= headEnd + 4 + length)
            m_socket = socket;
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QPointer<QTcpSocket> m_socket;
};

struct Outcome {
    QString failure; // the failure's type, or empty when the answer was read
    QString description;
    QList<Guest> guests;

    bool operator==(const Outcome &) const = default;
};

QString describe(const Outcome &outcome) {
    if (!outcome.failure.isEmpty())
        return outcome.failure + QStringLiteral(": ") + outcome.description;
    return QStringLiteral("%1 guests").arg(outcome.guests.size());
}

Outcome outcomeOf(const std::function<QList<Guest>()> &read) {
    Outcome outcome;
    try {
        outcome.guests = read();
    } catch (const AnswerLostFailure &failure) {
        outcome.failure = QStringLiteral("AnswerLostFailure");
        outcome.description = failure.description();
    } catch (const TransportFailure &failure) {
        outcome.failure = QStringLiteral("TransportFailure");
        outcome.description = failure.description();
    } catch (const FormatFailure &failure) {
        outcome.failure = QStringLiteral("FormatFailure");
        outcome.description = failure.description();
    } catch (const TypeError &error) {
        outcome.failure = QStringLiteral("TypeError");
        outcome.description = error.description();
    } catch (const std::exception &error) {
        outcome.failure = QStringLiteral("other");
        outcome.description = QString::fromUtf8(error.what());
    }
    return outcome;
}

// A search under way; its outcome once done.
struct Search {
    bool done = false;
    Outcome outcome;
};

QCoro::Task<void> search(HttpClient *http, QUrl url, std::shared_ptr<Search> into) {
    HttpRequest request{"POST", url, {{"Content-Type", "application/json"}}, QByteArray("{}")};
    try {
        into->outcome.guests = co_await sendForGuestListing(*http, std::move(request));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        into->outcome = outcomeOf([&]() -> QList<Guest> { std::rethrow_exception(failure); });
    }
    into->done = true;
}

QByteArray guests(int count, const QByteArray &lastName) {
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        items += QByteArray(i ? "," : "") + R"({"id":"g)" + QByteArray::number(i) +
                 R"(","userAccount":{"lastName":")" + lastName + R"("},"escortPersons":[]})";
    }
    return "{\"items\":[" + items + "]}";
}

// Records a sink's calls.
struct RecordingSink final : BodySink {
    bool takes = true;
    QList<int> offered; // the statuses of the heads offered
    QByteArrayList pieces;

    bool accept(const HttpResponse &head) override {
        offered.append(head.statusCode);
        return takes;
    }
    void write(QByteArray bytes) override { pieces.append(std::move(bytes)); }
};

} // namespace

class TestHttpStream : public QObject {
    Q_OBJECT

private slots:
    void piecesBeforeTheEnd();
    void sinkOverTls_data();
    void sinkOverTls();
    void listingAsItArrives_data();
    void listingAsItArrives();
    void cutShort_data();
    void cutShort();
    void ownerGoneMidDownload();
    void twoDownloadsAtOnce();
};

// The sink has the first bytes while the server still holds the rest, and the response no body.
void TestHttpStream::piecesBeforeTheEnd() {
    PieceServer server;
    HttpClient http;
    auto sink = std::make_shared<RecordingSink>();
    bool sent = false;
    HttpResponse response;
    auto task = [](HttpClient &client, QUrl url, std::shared_ptr<RecordingSink> s, bool &done,
                   HttpResponse &into) -> QCoro::Task<void> {
        HttpRequest request{"GET", url, {}, std::nullopt};
        into = co_await client.send(std::move(request), s);
        done = true;
    }(http, server.url(), sink, sent, response);
    QTRY_VERIFY(server.waiting());
    const QByteArray body = guests(50, "Müller");
    server.writeHead(200, "application/json", body.size());
    server.write(body.left(100));
    QTRY_COMPARE(sink->pieces.join(), body.left(100));
    QVERIFY(!sent);
    server.write(body.mid(100));
    QTRY_VERIFY(sent);
    QCOMPARE(sink->offered, QList<int>{200});
    QCOMPARE(sink->pieces.join(), body);
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.headers.value("content-type"), QByteArray("application/json"));
    QVERIFY(response.body.isEmpty());
}

void TestHttpStream::sinkOverTls_data() {
    QTest::addColumn<bool>("takes");
    QTest::addColumn<int>("status");
    QTest::newRow("taken after a redirect") << true << 200;
    QTest::newRow("left after a redirect") << false << 200;
    QTest::newRow("taken, an error status") << true << 404;
}

// Only the final answer is offered, once; a body the sink leaves is the response's as before.
void TestHttpStream::sinkOverTls() {
    QFETCH(bool, takes);
    QFETCH(int, status);
    demo::DemoServer server;
    QVERIFY(server.start());
    HttpClient http(QSslCertificate::fromPath(server.caCertificateFile(), QSsl::Pem));
    const QByteArray body = R"({"items":[]})";
    server.respondNextOnce("moved", 302, "<p>moved</p>",
                           {{"Location", server.baseUrl().resolved(QUrl("there")).toEncoded()},
                            {"Content-Type", "text/html"}});
    server.respondNextOnce("there", status, body);
    auto sink = std::make_shared<RecordingSink>();
    sink->takes = takes;
    const HttpResponse response = awaitTask(http.send(
        HttpRequest{"GET", server.baseUrl().resolved(QUrl("moved")), {}, std::nullopt}, sink));
    QCOMPARE(response.statusCode, status);
    QCOMPARE(sink->offered, QList<int>{status});
    QCOMPARE(sink->pieces.join(), takes ? body : QByteArray());
    QCOMPARE(response.body, takes ? QByteArray() : body);
    QCOMPARE(server.requests().size(), 2);
}

void TestHttpStream::listingAsItArrives_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("whileArriving");

    const QByteArray utf8 = guests(200, "Müller €");
    const QByteArray latin1 = guests(200, "M\xfcller \xdf");
    QStringEncoder utf16(QStringConverter::Utf16BE);
    const QByteArray wide = utf16.encode(QString::fromUtf8(guests(20, "Jörg")));
    // A wrong kind at the end, after the records were read; an invalid byte after a syntax error.
    QByteArray wrongKind = utf8;
    wrongKind.insert(wrongKind.size() - 2, R"(,{"id":7})");
    QByteArray notUtf8 = utf8;
    notUtf8.insert(20, "\x01");
    notUtf8.insert(notUtf8.size() - 5, "\xff");

    QTest::newRow("UTF-8") << 200 << QByteArray("application/json; charset=utf-8") << utf8 << true;
    QTest::newRow("ISO-8859-1 by default")
        << 200 << QByteArray("application/json") << latin1 << true;
    QTest::newRow("ISO-8859-1 named")
        << 200 << QByteArray("Application/JSON;charset=iso-8859-1") << latin1 << true;
    QTest::newRow("wrong kind at the end")
        << 200 << QByteArray("application/json; charset=utf-8") << wrongKind << true;
    QTest::newRow("not JSON, then not UTF-8")
        << 200 << QByteArray("application/json; charset=utf-8") << notUtf8 << true;
    QTest::newRow("cut JSON") << 200 << QByteArray("application/json; charset=utf-8")
                              << utf8.chopped(3) << true;
    QTest::newRow("not 200") << 500 << QByteArray("application/json; charset=utf-8") << utf8
                             << false;
    QTest::newRow("not JSON by its type")
        << 200 << QByteArray("text/html; charset=utf-8") << utf8 << false;
    QTest::newRow("no type") << 200 << QByteArray() << latin1 << false;
    QTest::newRow("UTF-16") << 200 << QByteArray("application/json; charset=utf-16be") << wide
                            << false;
    QTest::newRow("windows-1252") << 200 << QByteArray("application/json; charset=windows-1252")
                                  << latin1 << false;
}

// Pieces of 1, 7 and 4096 bytes and the rest, with the event loop turning between them: the
// records or the failure are those of the whole answer. Only a 200 JSON answer in UTF-8 or
// ISO-8859-1 is read while it arrives; the others, whole once they are complete.
void TestHttpStream::listingAsItArrives() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, whileArriving);

    PieceServer server;
    HttpClient http;
    auto running = std::make_shared<Search>();
    QCoro::Task<void> task = search(&http, server.url(), running);
    QTRY_VERIFY(server.waiting());
    server.writeHead(status, contentType, body.size());
    qsizetype at = 0;
    for (const qsizetype size : {1, 1, 7, 7, 4096}) {
        server.write(body.mid(at, size));
        at += size;
        QTest::qWait(5);
    }
    if (whileArriving)
        QTRY_COMPARE(listingDownloadsInProgress(), 1);
    else
        QCOMPARE(listingDownloadsInProgress(), 0);
    server.write(body.mid(at));
    QTRY_VERIFY(running->done);
    QCOMPARE(listingDownloadsInProgress(), 0);

    HttpResponse whole{status, {}, body};
    if (!contentType.isNull())
        whole.headers.insert("content-type", contentType);
    const Outcome expected = outcomeOf([&] { return readGuestListing(whole); });
    QCOMPARE(describe(running->outcome), describe(expected));
    QVERIFY(running->outcome == expected);
}

void TestHttpStream::cutShort_data() {
    QTest::addColumn<QByteArray>("sent");
    const QByteArray body = guests(300, "Müller");
    QTest::newRow("in a text") << body.left(body.size() / 2);
    QTest::newRow("in a character") << body.left(body.indexOf("ü") + 1);
    QTest::newRow("head only") << QByteArray();
    // The JSON is complete, the announced length is not.
    QTest::newRow("after the whole JSON") << body;
}

// The connection closes before the announced length: the request's failure, as for an answer
// read whole, not the reader's, and the worker ends.
void TestHttpStream::cutShort() {
    QFETCH(QByteArray, sent);
    PieceServer server;
    HttpClient http;
    auto running = std::make_shared<Search>();
    QCoro::Task<void> task = search(&http, server.url(), running);
    QTRY_VERIFY(server.waiting());
    server.writeHead(200, "application/json; charset=utf-8", sent.size() + 100);
    server.write(sent);
    QTest::qWait(20);
    server.close();
    QTRY_VERIFY(running->done);
    QCOMPARE(running->outcome.failure, QStringLiteral("AnswerLostFailure"));
    QTRY_COMPARE(listingDownloadsInProgress(), 0);
}

// A log-out or a closing window takes the search's owner away while the answer arrives: the
// download goes on to its end, the worker ends, and nothing touches what is gone (ASan).
void TestHttpStream::ownerGoneMidDownload() {
    PieceServer server;
    HttpClient http;
    auto owner = std::make_unique<QObject>();
    auto resumed = std::make_shared<bool>(false);
    QCoro::Task<void> task = [](HttpClient &client, QUrl url, QObject *ownerObject,
                                std::shared_ptr<bool> done) -> QCoro::Task<void> {
        QPointer<QObject> self(ownerObject);
        HttpRequest request{"POST", url, {}, QByteArray("{}")};
        const QList<Guest> found = co_await sendForGuestListing(client, std::move(request));
        *done = true;
        if (!self)
            co_return;
        self->setProperty("found", found.size());
    }(http, server.url(), owner.get(), resumed);
    QTRY_VERIFY(server.waiting());
    const QByteArray body = guests(300, "Müller");
    server.writeHead(200, "application/json; charset=utf-8", body.size());
    server.write(body.left(body.size() / 2));
    QTRY_COMPARE(listingDownloadsInProgress(), 1);
    owner.reset();
    server.write(body.mid(body.size() / 2));
    QTRY_VERIFY(*resumed);
    QTRY_COMPARE(listingDownloadsInProgress(), 0);
}

// A newer search while an older one still arrives: each worker reads its own answer.
void TestHttpStream::twoDownloadsAtOnce() {
    PieceServer older;
    PieceServer newer;
    HttpClient http;
    auto first = std::make_shared<Search>();
    auto second = std::make_shared<Search>();
    QCoro::Task<void> firstTask = search(&http, older.url(), first);
    QTRY_VERIFY(older.waiting());
    const QByteArray olderBody = guests(300, "Alt");
    older.writeHead(200, "application/json", olderBody.size());
    older.write(olderBody.left(1000));
    QCoro::Task<void> secondTask = search(&http, newer.url(), second);
    QTRY_VERIFY(newer.waiting());
    const QByteArray newerBody = guests(5, "Neu");
    newer.writeHead(200, "application/json", newerBody.size());
    newer.write(newerBody);
    QTRY_VERIFY(second->done);
    QCOMPARE(describe(second->outcome), QStringLiteral("5 guests"));
    QVERIFY(!first->done);
    older.write(olderBody.mid(1000));
    QTRY_VERIFY(first->done);
    QCOMPARE(describe(first->outcome), QStringLiteral("300 guests"));
    QCOMPARE(first->outcome.guests.last().userAccount->lastName, QStringLiteral("Alt"));
    QCOMPARE(second->outcome.guests.last().userAccount->lastName, QStringLiteral("Neu"));
    QTRY_COMPARE(listingDownloadsInProgress(), 0);
}

QTEST_GUILESS_MAIN(TestHttpStream)
#include "tst_http_stream.moc"
