/*
 * These tests pin how an HTTP answer to a check-in/out or a visitor lookup is reduced to a kind,
 * the data a screen needs and, if something cannot be read, a fault. The check-in/out part is a
 * table: each row gives status, body and content type together with the expected result, and one
 * test function compares them field by field. The lookup part walks through three answers in turn.
 * The responses are built in memory, so no network is involved.
 */
#include "entities/failure.h"
#include "services/visit_answer.h"

#include <QTest>

using namespace tallivo;

// Lets the enum be a column of the test table and be fetched again by type. The macro has to stand
// at global scope, hence the fully qualified name.
Q_DECLARE_METATYPE(tallivo::VisitAnswer::Kind)

namespace {

HttpResponse answer(int status, const QByteArray &body,
                    const QByteArray &type = "application/json; charset=utf-8") {
    return HttpResponse{status, {{"content-type", type}}, body};
}

} // namespace

// The one reading of a check-in/out and a lookup answer that both screens act on.
class TestVisitAnswer : public QObject {
    Q_OBJECT

private slots:
    void checkInOut_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<VisitAnswer::Kind>("kind");
        QTest::addColumn<QString>("labelPath");
        QTest::addColumn<bool>("badgeUnusable");
        QTest::addColumn<QString>("errorMessage"); // "-" for none
        using K = VisitAnswer::Kind;
        const QByteArray json = "application/json; charset=utf-8";

        QTest::newRow("badge") << 200
                               << QByteArray(R"({"labelAsset":{"defaultImagePath":"b/1.pdf"}})")
                               << json << K::accepted << "b/1.pdf" << false << "-";
        QTest::newRow("no badge") << 200 << QByteArray("{}") << json << K::accepted << "" << false
                                  << "-";
        QTest::newRow("null badge") << 200 << QByteArray(R"({"labelAsset":null})") << json
                                    << K::accepted << "" << false << "-";
        // A labelAsset that is present but of the wrong shape still leaves the check-in accepted;
        // only badgeUnusable tells it apart from null or a missing member, which mean that there
        // is no badge.
        QTest::newRow("badge not an object") << 200 << QByteArray(R"({"labelAsset":[1]})") << json
                                             << K::accepted << "" << true << "-";
        QTest::newRow("badge path a number")
            << 200 << QByteArray(R"({"labelAsset":{"defaultImagePath":7}})") << json << K::accepted
            << "" << true << "-";
        // Every member is read: a broken one elsewhere makes the body no JSON.
        QTest::newRow("broken member beside the badge")
            << 200 << QByteArray(R"({"labelAsset":null,"x":[1,}})") << json << K::notAnObject << ""
            << false << "-";
        QTest::newRow("array") << 200 << QByteArray("[]") << json << K::notAnObject << "" << false
                               << "-";
        // The byte 0xff occurs nowhere in valid UTF-8, so the body fails as text although its JSON
        // structure is complete.
        QTest::newRow("not text in its charset") << 200 << QByteArray("{\"a\":\"\xff\"}") << json
                                                 << K::notAnObject << "" << false << "-";
        // The token error is looked for before the status counts: a 200 with this body must not be
        // taken for an accepted check-in.
        QTest::newRow("expired token wins over the status")
            << 200 << QByteArray(R"({"error":"invalid_token"})") << json << K::expiredToken << ""
            << false << "-";
        QTest::newRow("expired token in a body that is no JSON")
            << 401 << QByteArray("invalid_token") << QByteArray("text/plain") << K::expiredToken
            << "" << false << "-";
        QTest::newRow("refused with text") << 400 << QByteArray(R"({"errorMessage":"Gesperrt"})")
                                           << json << K::refused << "" << false << "Gesperrt";
        QTest::newRow("refused with number") << 409 << QByteArray(R"({"errorMessage":12.5})")
                                             << json << K::refused << "" << false << "12.5";
        QTest::newRow("refused with a truth value")
            << 409 << QByteArray(R"({"errorMessage":false})") << json << K::refused << "" << false
            << "false";
        QTest::newRow("refused with an object") << 409 << QByteArray(R"({"errorMessage":{"a":1}})")
                                                << json << K::refused << "" << false << "-";
        // 1e999 exceeds the range of a double (about 1.8e308). The answer stays refused, but no
        // message is made from the number, unlike 12.5 above.
        QTest::newRow("refused with an infinite number")
            << 409 << QByteArray(R"({"errorMessage":1e999})") << json << K::refused << "" << false
            << "-";
        // The badge path in a refused answer is ignored, so labelPath stays empty.
        QTest::newRow("refused without message")
            << 500 << QByteArray(R"({"labelAsset":{"defaultImagePath":"b"}})") << json << K::refused
            << "" << false << "-";
    }
    void checkInOut() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(VisitAnswer::Kind, kind);
        QFETCH(QString, labelPath);
        QFETCH(bool, badgeUnusable);
        QFETCH(QString, errorMessage);
        const CheckInOutAnswer read = readCheckInOutAnswer(answer(status, body, type));
        QCOMPARE(read.kind, kind);
        QCOMPARE(read.statusCode, status);
        QCOMPARE(read.labelPath, labelPath);
        QCOMPARE(read.badgeUnusable, badgeUnusable);
        // An absent message becomes the "-" of the table, so a message that is present but empty
        // does not pass as none.
        QCOMPARE(read.errorMessage.value_or(QStringLiteral("-")), errorMessage);
        // Holds in both directions: an unreadable body must come with a fault text, and the other
        // kinds must leave it empty.
        QCOMPARE(read.kind == VisitAnswer::Kind::notAnObject, !read.fault.isEmpty());
    }

    void visitorInfo() {
        const VisitorInfoAnswer accepted =
            readVisitorInfoAnswer(answer(200, R"({"firstName":"Anna","visitorCount":2})"));
        QCOMPARE(accepted.kind, VisitAnswer::Kind::accepted);
        QVERIFY(accepted.info && !accepted.registrationFault);
        QCOMPARE(accepted.info->firstName, QStringLiteral("Anna"));

        // The answer is accepted, and the screen learns that its registration cannot be used.
        const VisitorInfoAnswer wrongKind =
            readVisitorInfoAnswer(answer(200, R"({"visitorCount":"zwei"})"));
        QCOMPARE(wrongKind.kind, VisitAnswer::Kind::accepted);
        QVERIFY(!wrongKind.info && wrongKind.registrationFault);
        // The fault is carried as an exception pointer; rethrowing it is the way to check its
        // type.
        QVERIFY_THROWS_EXCEPTION(TypeError, std::rethrow_exception(wrongKind.registrationFault));

        // The body is a valid JSON object here, so it is the status alone that makes the answer
        // refused and keeps info empty.
        const VisitorInfoAnswer refused = readVisitorInfoAnswer(answer(404, R"({"x":1})"));
        QCOMPARE(refused.kind, VisitAnswer::Kind::refused);
        QVERIFY(!refused.info);
    }
};

QTEST_GUILESS_MAIN(TestVisitAnswer)
#include "tst_visit_answer.moc"
