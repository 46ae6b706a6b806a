/*
 * Checks how the server's answers become records, and how modes turn into stored texts and back. A
 * body is parsed, then each known key is checked for its kind: a wrong kind ends in a TypeError, a
 * body that is not JSON in a FormatFailure. Some keys are kept in the record, others are only
 * verified, and unknown keys are ignored. Table-driven tests feed raw bodies through small
 * helpers, either straight into a record's decoder or wrapped as an HTTP answer through the
 * readers of scans, listings and tokens.
 */
#include "entities/auth_token.h"
#include "entities/check_in_out_guest.h"
#include "entities/checkin_mode.h"
#include "entities/escort_checkin_mode.h"
#include "entities/escort_info.h"
#include "entities/event.h"
#include "entities/failure.h"
#include "entities/guest.h"
#include "entities/guest_info.h"
#include "entities/scanner_settings.h"
#include "entities/user.h"
#include "entities/user_account.h"
#include "record_reference.h"
#include "services/listing_answer.h"
#include "services/service_request.h"
#include "json/json_text.h"

#include <QTest>

#include <functional>
#include <limits>

// Makes the type usable as a column of a test table. The macro must stand outside any namespace,
// which is why the name is written in full.
Q_DECLARE_METATYPE(tallivo::CheckInOutGuest)

using namespace tallivo;

namespace {

// Answers are parsed as the program parses them.
Json parse(const QByteArray &text) {
    return parseJsonText(text);
}

// Decodes body as the named record and throws away the result: the kind rule is the same for all.
void decodeAs(const QString &record, const Json &body) {
    // The lambdas bring functions with different results under one signature, so a table row can
    // choose its decoder by name. The table is built once, on the first call.
    static const QHash<QString, std::function<void(const Json &)>> decoders{
        {"Event", [](const Json &j) { eventFromJson(j); }},
        {"Guest", [](const Json &j) { guestFromJson(j); }},
        {"GuestInfo", [](const Json &j) { GuestInfo::fromJson(j); }},
        {"EscortInfo", [](const Json &j) { EscortInfo::fromJson(j); }},
        {"UserAccount", [](const Json &j) { UserAccount::fromJson(j); }},
        {"User", [](const Json &j) { User::fromJson(j); }},
    };
    // For a name that is not in the table this calls an empty function, which throws
    // std::bad_function_call. A misspelt record therefore does not pass for the TypeError that a
    // row expects.
    decoders.value(record)(body);
}

// Builds an expected escort. Of the present dates only their number is given, because that is all
// the record keeps of the list.
EscortInfo escort(qint64 number, const char *first, std::optional<bool> in, std::optional<bool> out,
                  qint64 presentDateEntries) {
    EscortInfo e;
    e.number = number;
    e.firstName = QString::fromUtf8(first);
    e.checkedIn = in;
    e.checkedOut = out;
    e.presentDateEntries = presentDateEntries;
    return e;
}

// The bodies in this test are UTF-8 bytes, so the header names that charset; the status is always
// a success, since only the body is under test.
HttpResponse answer(const QByteArray &body) {
    return HttpResponse{200, {{"content-type", "application/json; charset=utf-8"}}, body};
}

// Far deeper than any stack allows a routine that recurses once per level.
QByteArray deepList() {
    // The result is valid JSON: each list holds just the next one, and the innermost is empty. At
    // a depth of 3 it would be [[[]]]. The outermost list has exactly one element, so as a list of
    // present dates it counts 1.
    constexpr qsizetype depth = 100000;
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The attendance entries a decoded record counts: the main guest's (scans only) and every escort's.
template <typename Record> qint64 presentDateEntriesOf(const Record &record) {
    qint64 entries = 0;
    // Decided at compile time: for other record types the branch is dropped, so they need no
    // mainGuestPresentDatesCount().
    if constexpr (std::is_same_v<Record, GuestInfo>)
        entries += record.mainGuestPresentDatesCount();
    // An absent list of escorts counts like an empty one. The loop keeps the list that value_or
    // returns alive until its end.
    for (const EscortInfo &escort : record.escortPersons.value_or(QList<EscortInfo>()))
        entries += escort.presentDatesCount();
    return entries;
}

// Decodes body the way its screen does: a scan answer as GuestInfo, the others as listings.
// Returns the attendance entries counted, -1 for events. Copies the records as the screens do.
qint64 decodeAnswer(const QString &decoder, const QByteArray &body) {
    if (decoder == QLatin1String("GuestInfo")) {
        const GuestInfo info = GuestInfo::fromJson(readJsonBody(answer(body)));
        const GuestInfo copy = info;
        // No table row expects -2, so a copy that differs from its original fails the row. Copying
        // and comparing are part of the check, as neither may recurse into a deep value.
        return copy == info ? presentDateEntriesOf(copy) : -2;
    }
    if (decoder == QLatin1String("Guest")) {
        const QList<Guest> guests = decodeListing(answer(body), &guestFromJson);
        qint64 entries = 0;
        for (const Guest &guest : guests)
            entries += presentDateEntriesOf(guest);
        return entries;
    }
    // Any name other than the two above ends here, so a misspelt decoder in a table would be read
    // as an event listing.
    decodeListing(answer(body), &eventFromJson);
    return -1;
}

} // namespace

// Qt Test pairs a slot with its table by name, X with X_data, and runs the slots in the order of
// this declaration. The class has no fields, so no test depends on another having run.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void integerKeys_data();
    void integerKeys();
    void kindRule_data();
    void kindRule();
    void absentFields_data();
    void absentFields();
    void typeErrorIsNoOrdinaryFailure();
    void deepNesting_data();
    void deepNesting();
    void listingAnswers_data();
    void listingAnswers();
    void guestKeepsItsFields();
    void guestInfoKeepsItsFields();
    void eventKeepsItsFields();
    void escortCheckedIn_data();
    void escortCheckedIn();
    void checkInOutGuestJson_data();
    void checkInOutGuestJson();
    void textKeptAsSent_data();
    void textKeptAsSent();
    void keepOnlyOneMember_data();
    void keepOnlyOneMember();
    void tokenResponse_data();
    void tokenResponse();
    void modeStoredTexts();
    void modeFromStoredText_data();
    void modeFromStoredText();
};

// A number counts as integer only when written without fraction or exponent and within qint64;
// nlohmann reads large non-negative numbers as unsigned and larger ones as floats.
void TestRecords::integerKeys_data() {
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<bool>("accepted");
    // Read only in accepted rows; the refused ones carry 0 as a filler.
    QTest::addColumn<qint64>("value");

    QTest::newRow("plain") << QByteArray("2") << true << qint64(2);
    QTest::newRow("zero") << QByteArray("0") << true << qint64(0);
    QTest::newRow("negative") << QByteArray("-7") << true << qint64(-7);
    QTest::newRow("largest signed")
        << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest signed")
        << QByteArray("-9223372036854775808") << true << std::numeric_limits<qint64>::min();
    // This is 2^63, one more than qint64 holds. The parser keeps it as an unsigned number, and a
    // plain conversion would turn it into the smallest negative one, so it must be refused before
    // any conversion.
    QTest::newRow("one past signed") << QByteArray("9223372036854775808") << false << qint64(0);
    // This is 2^64 - 1, which would become -1 if it were converted without a check.
    QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << false << qint64(0);
    QTest::newRow("past unsigned") << QByteArray("18446744073709551616") << false << qint64(0);
    // One below the smallest qint64. The parser can hold it only as a floating-point number, so it
    // is refused like a fraction.
    QTest::newRow("below signed") << QByteArray("-9223372036854775809") << false << qint64(0);
    QTest::newRow("fraction") << QByteArray("2.0") << false << qint64(0);
    QTest::newRow("exponent") << QByteArray("1e3") << false << qint64(0);
    QTest::newRow("text") << QByteArray("\"2\"") << false << qint64(0);
    QTest::newRow("boolean") << QByteArray("true") << false << qint64(0);
}

void TestRecords::integerKeys() {
    QFETCH(QByteArray, literal);
    QFETCH(bool, accepted);
    QFETCH(qint64, value);

    // Once under a kept key, once under a key that is only verified.
    for (const char *key : {"visitorCount", "registerDate"}) {
        // For the literal 2 the first body is {"visitorCount":2}. The second key must be just as
        // strict although its value is thrown away.
        const Json body = parse("{\"" + QByteArray(key) + "\":" + literal + "}");
        if (accepted) {
            const Guest guest = guestFromJson(body);
            // The value of registerDate does not reach the record, so for that key decoding
            // without an exception is all there is to check.
            if (QByteArray(key) == "visitorCount")
                QCOMPARE(guest.visitorCount, std::optional<qint64>(value));
        } else {
            try {
                guestFromJson(body);
                QFAIL(qPrintable(QStringLiteral("accepted under ") + key));
            } catch (const TypeError &error) {
                // The message must name the record and the key, for example "Guest.visitorCount",
                // so that a log shows which field had the wrong kind.
                QVERIFY2(error.description().contains(QStringLiteral("Guest.") + key),
                         qPrintable(error.description()));
            }
        }
    }
}

// Each key has a kind of its own, and a wrong one fails the whole record even if its value is not
// kept. A few keys take any kind. The expected text names the record and the key, with an index
// for an element of a list.
void TestRecords::kindRule_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("body");
    // Empty when the record decodes; otherwise text that the TypeError's description must hold.
    QTest::addColumn<QString>("failureNames");

    QTest::newRow("sortOrder as number")
        << "Event" << QByteArray(R"({"sortOrder":3})") << "Event.sortOrder";
    QTest::newRow("sortOrder as text") << "Event" << QByteArray(R"({"sortOrder":"3"})") << "";
    QTest::newRow("event any keys")
        << "Event" << QByteArray(R"({"address":[1,"a"],"image":5,"seatingplan":{"rows":2}})") << "";
    QTest::newRow("event any keys other kinds")
        << "Event" << QByteArray(R"({"address":"Hof 1","image":true,"seatingplan":2.5})") << "";
    QTest::newRow("event statistic as list")
        << "Event" << QByteArray(R"({"statistic":[]})") << "Event.statistic";
    QTest::newRow("escort any keys")
        << "EscortInfo" << QByteArray(R"({"testInfo":{"a":1},"additionalTests":"none"})") << "";
    QTest::newRow("escort any keys other kinds")
        << "EscortInfo" << QByteArray(R"({"testInfo":1.5,"additionalTests":[{}]})") << "";
    QTest::newRow("escort verified list as object")
        << "EscortInfo" << QByteArray(R"({"latestTest":{}})") << "EscortInfo.latestTest";
    QTest::newRow("escort presentDates as object")
        << "EscortInfo" << QByteArray(R"({"presentDates":{}})") << "EscortInfo.presentDates";

    // The same key has different kinds in two records: text in GuestInfo, an object in
    // UserAccount. A check shared by both would refuse valid answers. The key's spelling is the
    // one the decoders look for and must not be corrected on one side only.
    QTest::newRow("language text in GuestInfo")
        << "GuestInfo" << QByteArray(R"({"calucatedLanguage":"de"})") << "";
    QTest::newRow("language object in GuestInfo")
        << "GuestInfo" << QByteArray(R"({"calucatedLanguage":{"code":"de"}})")
        << "GuestInfo.calucatedLanguage";
    QTest::newRow("language object in UserAccount")
        << "UserAccount" << QByteArray(R"({"calucatedLanguage":{"code":"de"}})") << "";
    QTest::newRow("language text in UserAccount")
        << "UserAccount" << QByteArray(R"({"calucatedLanguage":"de"})")
        << "UserAccount.calucatedLanguage";
    QTest::newRow("guest info verified integer as text")
        << "GuestInfo" << QByteArray(R"({"eventTotal":"120"})") << "GuestInfo.eventTotal";
    QTest::newRow("guest info verified object as text")
        << "GuestInfo" << QByteArray(R"({"ticketOrder":"A"})") << "GuestInfo.ticketOrder";
    QTest::newRow("guest verified boolean as text")
        << "Guest" << QByteArray(R"({"vip":"yes"})") << "Guest.vip";
    QTest::newRow("guest verified text as boolean")
        << "Guest" << QByteArray(R"({"ticketOrder":false})") << "Guest.ticketOrder";
    QTest::newRow("user verified boolean as number")
        << "User" << QByteArray(R"({"tfaEnabled":1})") << "User.tfaEnabled";
    QTest::newRow("account verified text as number")
        << "UserAccount" << QByteArray(R"({"company":1})") << "UserAccount.company";

    // Elements are counted from 0: the empty object at [0] is a valid escort, and the text "Anna"
    // at [1] is the one named.
    QTest::newRow("escortPersons element not an object")
        << "Guest" << QByteArray(R"({"escortPersons":[{},"Anna"]})") << "Guest.escortPersons[1]";
    // Null means absent for a key, but an element of a list cannot be absent, so here null is a
    // wrong kind.
    QTest::newRow("escortPersons element null")
        << "GuestInfo" << QByteArray(R"({"escortPersons":[null]})") << "GuestInfo.escortPersons[0]";
    QTest::newRow("escortPersons an object")
        << "Guest" << QByteArray(R"({"escortPersons":{"number":1}})") << "Guest.escortPersons";
    // The first escort is fine and the second is not: no partial list is returned, the guest fails
    // as a whole. The message names the inner record, EscortInfo, and not the Guest around it.
    QTest::newRow("escort with a wrong kind fails the guest")
        << "Guest" << QByteArray(R"({"escortPersons":[{"number":0},{"checkedIn":"yes"}]})")
        << "EscortInfo.checkedIn";
    QTest::newRow("userAccount as text")
        << "Guest" << QByteArray(R"({"userAccount":"anna@example.org"})") << "Guest.userAccount";
    QTest::newRow("userAccount wrong kind fails the guest")
        << "Guest" << QByteArray(R"({"userAccount":{"email":["a@example.org"]}})")
        << "UserAccount.email";
    QTest::newRow("userAccount.user wrong kind fails the guest")
        << "Guest" << QByteArray(R"({"userAccount":{"user":{"isAccount":"true"}}})")
        << "User.isAccount";
    // A list is refused here while null in the next row is accepted: null counts as no user at
    // all.
    QTest::newRow("userAccount.user as list")
        << "Guest" << QByteArray(R"({"userAccount":{"user":[]}})") << "UserAccount.user";
    QTest::newRow("userAccount.user null")
        << "Guest" << QByteArray(R"({"userAccount":{"user":null}})") << "";

    // In the last three rows the body itself is no object. There is no key to blame, so the
    // message names only the record. Null counts as absent only inside an object, not as a whole
    // body.
    QTest::newRow("guest from a list") << "Guest" << QByteArray("[]") << "Guest";
    QTest::newRow("escort from text") << "EscortInfo" << QByteArray(R"("x")") << "EscortInfo";
    QTest::newRow("event from null") << "Event" << QByteArray("null") << "Event";
}

void TestRecords::kindRule() {
    QFETCH(QString, record);
    QFETCH(QByteArray, body);
    QFETCH(QString, failureNames);

    if (failureNames.isEmpty()) {
        // Decoding without an exception is the whole check for these rows; the values are compared
        // in the tests that name the kept fields.
        decodeAs(record, parse(body));
        return;
    }
    try {
        decodeAs(record, parse(body));
        QFAIL("decoded although a value has the wrong kind");
    } catch (const TypeError &error) {
        QVERIFY2(error.description().contains(failureNames), qPrintable(error.description()));
    }
}

// Absent, null and unknown keys must all lead to the same result, a record as it is by default.
// One body serves every record, because each decoder ignores the keys that belong to the others.
void TestRecords::absentFields_data() {
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("empty object") << QByteArray("{}");
    // These keys resemble known ones, such as "escorts" for "escortPersons". None may be taken for
    // the real key.
    QTest::newRow("unknown keys only")
        << QByteArray(R"({"vorname":"Anna","visitors":2,"escorts":[],"account":{}})");
    QTest::newRow("every kept key null") << QByteArray(R"({
        "id":null,"displayName":null,"status":null,"visibility":null,"useDate":null,
        "endDate":null,"visitorCount":null,"checkinCount":null,"escortPersons":null,
        "userAccount":null,"firstName":null,"lastName":null,"email":null,"internalNote":null,
        "eventInternalNote":null,"checkoutCount":null,"mainGuestCheckedIn":null,
        "mainGuestCheckedOut":null,"mainGuestPresentDates":null,"number":null,
        "checkedIn":null,"checkedOut":null,"presentDates":null})");
    QTest::newRow("verified keys null")
        << QByteArray(R"({"sortOrder":null,"vip":null,"registerDate":null,"statistic":null,
                          "calucatedLanguage":null,"additionalTicketIds":null,"user":null})");
}

void TestRecords::absentFields() {
    QFETCH(QByteArray, body);
    const Json json = parse(body);

    QCOMPARE(eventFromJson(json), Event{});
    QCOMPARE(guestFromJson(json), Guest{});
    QCOMPARE(GuestInfo::fromJson(json), GuestInfo{});
    QCOMPARE(EscortInfo::fromJson(json), EscortInfo{});
    QCOMPARE(UserAccount::fromJson(json), UserAccount{});
    // The result is not compared: it is enough that no absent or null key makes the decoder throw.
    User::fromJson(json);
}

void TestRecords::typeErrorIsNoOrdinaryFailure() {
    // Handlers that catch ordinary failures must let a wrong kind through.
    bool passedThrough = false;
    // The inner handler stands for code that deals with ordinary failures. If TypeError derived
    // from Failure, it would be caught there and the outer handler would not be reached.
    try {
        try {
            guestFromJson(parse(R"({"visitorCount":2.0})"));
        } catch (const Failure &) {
            QFAIL("caught as an ordinary failure");
        }
    } catch (const TypeError &) {
        passedThrough = true;
    }
    QVERIFY(passedThrough);
}

// A hostile answer nests lists 100,000 deep. Parsing and destroying are iterative in nlohmann;
// nothing the records do with such a value may recurse per level (copies, comparisons, dumps).
void TestRecords::deepNesting_data() {
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QByteArray>("body");
    // The attendance entries counted (-1 for events), or, when the answer fails, -1 and the text
    // that the TypeError's description must hold.
    QTest::addColumn<qint64>("entries");
    QTest::addColumn<QString>("failureNames");

    // The same value is placed under kept keys, verified keys, unknown keys and keys that expect
    // another kind, because each of these takes a different path through the decoder.
    const QByteArray deep = deepList();
    QTest::newRow("scan: main guest's present dates")
        << "GuestInfo"
        << R"({"firstName":"A","mainGuestPresentDates":)" + deep + "}" << qint64(1) << "";
    QTest::newRow("scan: escort's present dates")
        << "GuestInfo"
        << R"({"escortPersons":[{"presentDates":)" + deep + "}]}" << qint64(1) << "";
    QTest::newRow("scan: verified list")
        << "GuestInfo"
        << R"({"additionalTicketIds":)" + deep + "}" << qint64(0) << "";
    QTest::newRow("scan: unknown key") << "GuestInfo"
                                       << R"({"x":)" + deep + "}" << qint64(0) << "";
    // The message must name the key without writing out the value, since writing it out would
    // recurse once per level.
    QTest::newRow("scan: list for an object")
        << "GuestInfo"
        << R"({"ticketOrder":)" + deep + "}" << qint64(-1) << "GuestInfo.ticketOrder";
    // Two escorts are counted together: the list [1] has one entry and the deep list has one,
    // which makes 2.
    QTest::newRow("search: escort's present dates")
        << "Guest"
        << R"({"items":[{"id":"g","escortPersons":[{"presentDates":[1]},{"presentDates":)" + deep +
               "}]}]}"
        << qint64(2) << "";
    // The value is a list, as latestTest demands, so the row decodes. It adds nothing to the
    // count, which covers present dates only.
    QTest::newRow("search: escort's verified list")
        << "Guest"
        << R"({"items":[{"escortPersons":[{"latestTest":)" + deep + "}]}]}" << qint64(0) << "";
    QTest::newRow("search: item a list") << "Guest"
                                         << R"({"items":[)" + deep + "]}" << qint64(-1) << "items";
    // An event's address takes any kind, so the deep list is accepted; -1 is simply what
    // decodeAnswer returns for events.
    QTest::newRow("events: any value")
        << "Event"
        << R"({"items":[{"id":"e","address":)" + deep + "}]}" << qint64(-1) << "";
    QTest::newRow("events: beside items")
        << "Event"
        << R"({"errorMessage":)" + deep + R"(,"items":[]})" << qint64(-1) << "";
}

void TestRecords::deepNesting() {
    QFETCH(QString, decoder);
    QFETCH(QByteArray, body);
    QFETCH(qint64, entries);
    QFETCH(QString, failureNames);

    if (failureNames.isEmpty()) {
        // For a scan this also covers the copy and its comparison, as decodeAnswer returns -2 if
        // they disagree.
        QCOMPARE(decodeAnswer(decoder, body), entries);
        return;
    }
    try {
        decodeAnswer(decoder, body);
        QFAIL("decoded although a value has the wrong kind");
    } catch (const TypeError &error) {
        QVERIFY2(error.description().contains(failureNames), qPrintable(error.description()));
    }
}

// Whatever a listing or scan answer holds fails as an ordinary failure or as a type error, never
// with an exception of the JSON library that the screens do not expect.
void TestRecords::listingAnswers_data() {
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QByteArray>("body");
    // "format" for a FormatFailure, "type" for a TypeError, empty when the answer decodes.
    QTest::addColumn<QString>("failure");

    // A 1 followed by 399 zeros, written without an exponent. A double ends near 1.8e308, so the
    // number is out of range although it looks like an integer.
    const QByteArray digits400 = "1" + QByteArray(399, '0');
    // A number beyond a double's range fails the answer only where a record keeps its value;
    // elsewhere it is a number with an exponent like any other.
    QTest::newRow("1e400 in an event")
        << "Event" << QByteArray(R"({"items":[{"maxVisitor":1e400}]})") << "type";
    // The outcome depends on the key: visitorCount is kept, so a number out of range is a format
    // failure. The same number under the event's maxVisitor, in the row before, is only a wrong
    // kind.
    QTest::newRow("-1e400 in a guest")
        << "Guest" << QByteArray(R"({"items":[{"visitorCount":-1e400}]})") << "format";
    QTest::newRow("400 digits in a guest") << "Guest"
                                           << R"({"items":[{"visitorCount":)" + digits400 + "}]}"
                                           << "format";
    QTest::newRow("400 digits in an escort")
        << "Guest"
        << R"({"items":[{"escortPersons":[{"number":-)" + digits400 + "}]}]}"
        << "format";
    // Inside a value of any kind the number is never converted, so it does not fail the answer.
    QTest::newRow("400 digits in an any value")
        << "Event"
        << R"({"items":[{"address":{"zip":)" + digits400 + "}}]}"
        << "";
    QTest::newRow("1e400 in an any value")
        << "Event" << QByteArray(R"({"items":[{"id":"e","address":1e400}]})") << "";
    QTest::newRow("1e400 beside items")
        << "Event" << QByteArray(R"({"total":1e400,"items":[]})") << "";
    // The whole answer is a number instead of an object with items, so the kind is wrong whatever
    // its size.
    QTest::newRow("1e400 alone") << "Event" << QByteArray("1e400") << "type";
    QTest::newRow("scan: 1e400 kept")
        << "GuestInfo" << QByteArray(R"({"checkinCount":1e400})") << "format";
    // The counterpart of the row before: eventTotal is verified but not kept, so the same size of
    // number gives a type error.
    QTest::newRow("scan: 1e400 verified")
        << "GuestInfo" << QByteArray(R"({"eventTotal":-1e400})") << "type";
    QTest::newRow("scan: 1e400 in an unknown key")
        << "GuestInfo" << QByteArray(R"({"firstName":"A","seatRank":1e400})") << "";
    QTest::newRow("not JSON") << "Event" << QByteArray("<html>502 Bad Gateway</html>") << "format";
    // A NUL byte ends nothing: what follows must be JSON (and text in the body's charset) too.
    QTest::newRow("nul byte, then text")
        << "Guest" << QByteArray("{\"items\":[{\"id\":\"a\"}]}\0garbage", 30) << "format";
    // The length is given because a QByteArray made from a plain literal would stop at the NUL
    // byte. Here it is 12 bytes of JSON, the NUL and one byte that is not valid UTF-8, 14 in all.
    QTest::newRow("nul byte, then an invalid byte")
        << "Event" << QByteArray("{\"items\":[]}\0\xff", 14) << "format";
    QTest::newRow("scan: nul byte, then text")
        << "GuestInfo" << QByteArray("{\"firstName\":\"a\"}\0garbage", 25) << "format";
    QTest::newRow("cut short") << "Guest" << QByteArray(R"({"items":[{"id":"g")") << "format";
    QTest::newRow("empty") << "Guest" << QByteArray() << "format";
    // Still within a double's range, unlike 1e400, so this row marks the near side of the limit.
    QTest::newRow("1e308 in an any value")
        << "Event" << QByteArray(R"({"items":[{"address":1e308}]})") << "";
    // This is 2^64, too large for any integer type but well within a double. It is therefore a
    // number of the wrong kind, not one out of range like the 400 digits.
    QTest::newRow("20 digits in a guest")
        << "Guest" << QByteArray(R"({"items":[{"visitorCount":18446744073709551616}]})") << "type";
    // An answer without items must not pass for an empty listing, or a refused request would look
    // like a search without results.
    QTest::newRow("no items") << "Event" << QByteArray(R"({"error":"invalid_token"})") << "type";
    QTest::newRow("items an object") << "Guest" << QByteArray(R"({"items":{}})") << "type";
    QTest::newRow("item not an object") << "Event" << QByteArray(R"({"items":[{},1]})") << "type";
    QTest::newRow("answer a list") << "Event" << QByteArray(R"([{"items":[]}])") << "type";
}

void TestRecords::listingAnswers() {
    QFETCH(QString, decoder);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);

    QString failed;
    // Handlers are tried in order, so the two expected types stand before std::exception, which
    // takes whatever else gets out. When the answer decodes, failed stays empty and matches the
    // empty column.
    try {
        decodeAnswer(decoder, body);
    } catch (const FormatFailure &) {
        failed = QStringLiteral("format");
    } catch (const TypeError &) {
        failed = QStringLiteral("type");
    } catch (const std::exception &error) {
        QFAIL(
            qPrintable(QStringLiteral("unexpected exception: ") + QString::fromUtf8(error.what())));
    }
    QCOMPARE(failed, failure);
}

void TestRecords::guestKeepsItsFields() {
    // Kept keys are mixed with keys that are only verified, such as vip and registerDate, and with
    // nulls. The comparison shows that the extra keys neither fail the guest nor disturb the kept
    // values.
    const Json body = parse(R"({
        "id":"g-17","visitorCount":3,"checkinCount":1,"checkoutCount":0,"vip":false,
        "status":"CONFIRMED","registerDate":1714557600000,"internalNote":null,
        "escortPersons":[
            {"number":4,"firstName":"Ben","checkedIn":true,"checkedOut":false,
             "presentDates":[{"from":1},{"from":2}],"testInfo":null,"company":"ACME"},
            {"number":7,"firstName":"Cleo","presentDates":[]}],
        "userAccount":{"firstName":"Anna","lastName":"Müller","email":"anna@example.org",
                       "calucatedLanguage":{"code":"de"},
                       "user":{"id":"u1","isAccount":true,"tfaEnabled":false}}})");

    Guest expected;
    expected.id = "g-17";
    expected.visitorCount = 3;
    expected.checkinCount = 1;
    // Ben's two present dates are kept as the number 2. Cleo's answer has no checkedIn or
    // checkedOut, so both stay without a value instead of becoming false.
    expected.escortPersons = QList<EscortInfo>{escort(4, "Ben", true, false, 2),
                                               escort(7, "Cleo", std::nullopt, std::nullopt, 0)};
    expected.userAccount = UserAccount{"Anna", QStringLiteral("Müller"), "anna@example.org"};
    QCOMPARE(guestFromJson(body), expected);

    // An empty list of escorts is kept apart from none at all.
    const Guest empty = guestFromJson(parse(R"({"escortPersons":[]})"));
    QVERIFY(empty.escortPersons.has_value());
    QVERIFY(empty.escortPersons->isEmpty());
    QVERIFY(!guestFromJson(parse(R"({"id":"g"})")).escortPersons.has_value());
}

void TestRecords::guestInfoKeepsItsFields() {
    const Json body = parse(R"({
        "firstName":"Anna","lastName":"Müller","email":"anna@example.org",
        "internalNote":"Rollstuhl","eventInternalNote":"Tisch 4","visitorCount":2,
        "checkinCount":1,"checkoutCount":0,"mainGuestCheckedIn":true,"mainGuestCheckedOut":false,
        "mainGuestPresentDates":[1714557600000],"calucatedLanguage":"de","canPrintLabels":true,
        "escortPersons":[],"ticketSelectedAmount":{},"additionalTicketIds":["t2"]})");

    // Every key that the record keeps gets a value here; the language, the label permission and
    // the ticket keys in the body are accepted but leave no trace.
    GuestInfo expected;
    expected.firstName = "Anna";
    expected.lastName = QStringLiteral("Müller");
    expected.email = "anna@example.org";
    expected.internalNote = "Rollstuhl";
    expected.eventInternalNote = "Tisch 4";
    expected.visitorCount = 2;
    expected.checkinCount = 1;
    expected.checkoutCount = 0;
    expected.mainGuestCheckedIn = true;
    expected.mainGuestCheckedOut = false;
    // The list holds one timestamp; the record keeps the number of entries, 1, and not the time
    // itself.
    expected.mainGuestPresentDateEntries = 1;
    expected.escortPersons = QList<EscortInfo>{};
    QCOMPARE(GuestInfo::fromJson(body), expected);

    QVERIFY(!GuestInfo::fromJson(parse("{}")).escortPersons.has_value());
}

void TestRecords::eventKeepsItsFields() {
    const Json body = parse(R"({
        "id":"e1","displayName":"Sommerfest","status":"OK","visibility":"OFFLINE",
        "useDate":true,"endDate":1714557600000,"internalName":"sf","isPayedEvent":false,
        "maxVisitor":300,"statistic":{"guests":12},"address":null})");

    Event expected;
    expected.id = "e1";
    expected.displayName = "Sommerfest";
    expected.status = "OK";
    expected.visibility = "OFFLINE";
    expected.useDate = true;
    // The time is in milliseconds and far beyond 32 bits, so the field and everything on the way
    // to it must be 64 bits wide.
    expected.endDate = 1714557600000;
    QCOMPARE(eventFromJson(body), expected);
}

// An escort is in only if checkedIn is true and checkedOut is not: a missing checkedOut counts as
// not out, a missing checkedIn as not in. The number of present dates plays no part in this and is
// merely counted alongside.
void TestRecords::escortCheckedIn_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("checkedIn");
    QTest::addColumn<qint64>("presentDates");

    QTest::newRow("in") << QByteArray(R"({"checkedIn":true,"presentDates":[1]})") << true
                        << qint64(1);
    QTest::newRow("in, out false")
        << QByteArray(R"({"checkedIn":true,"checkedOut":false})") << true << qint64(0);
    // Both flags are true for someone who came and left again, so checkedOut wins over checkedIn.
    QTest::newRow("in and out")
        << QByteArray(R"({"checkedIn":true,"checkedOut":true,"presentDates":[1,2]})") << false
        << qint64(2);
    QTest::newRow("out only") << QByteArray(R"({"checkedOut":true})") << false << qint64(0);
    QTest::newRow("not in") << QByteArray(R"({"checkedIn":false,"presentDates":[]})") << false
                            << qint64(0);
    QTest::newRow("nothing known") << QByteArray("{}") << false << qint64(0);
}

void TestRecords::escortCheckedIn() {
    QFETCH(QByteArray, body);
    QFETCH(bool, checkedIn);
    QFETCH(qint64, presentDates);

    const EscortInfo escort = EscortInfo::fromJson(parse(body));
    QCOMPARE(escort.isCheckedIn(), checkedIn);
    QCOMPARE(escort.presentDatesCount(), presentDates);
}

// All three members are always written, with null where a value does not apply, so none may be
// left out for the main guest.
void TestRecords::checkInOutGuestJson_data() {
    QTest::addColumn<CheckInOutGuest>("guest");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("main guest") << CheckInOutGuest::forMainGuest()
                                << QByteArray(R"({"mainGuest":true,"escortPerson":null,)"
                                              R"("escortPersonNumber":null})");
    // Escorts are numbered from 0, so the first one must be sent as 0. Treating 0 as "no number"
    // would turn it into null.
    QTest::newRow("first escort") << CheckInOutGuest::forEscort(0)
                                  << QByteArray(R"({"mainGuest":false,"escortPerson":true,)"
                                                R"("escortPersonNumber":0})");
    QTest::newRow("second escort") << CheckInOutGuest::forEscort(1)
                                   << QByteArray(R"({"mainGuest":false,"escortPerson":true,)"
                                                 R"("escortPersonNumber":1})");
}

void TestRecords::checkInOutGuestJson() {
    QFETCH(CheckInOutGuest, guest);
    QFETCH(QByteArray, json);
    // The written text is compared, not the parsed value, so the order of the members counts too.
    // An object that sorts its keys would put escortPerson before mainGuest and fail.
    QCOMPARE(QByteArray::fromStdString(guest.toJson().dump()), json);
}

void TestRecords::textKeptAsSent_data() {
    QTest::addColumn<QByteArray>("value"); // a JSON text, as sent
    QTest::addColumn<bool>("markedBody");  // the body begins with a byte order mark
    QTest::addColumn<QString>("text");

    // The mark is U+FEFF, in UTF-8 the three bytes EF BB BF that the rows write out.
    const QString mark(QChar(0xFEFF));
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow: "\xbfab" would be read as one oversized character.
    QTest::newRow("mark, then letters") << QByteArray("\"\xef\xbb\xbf"
                                                      "ab\"")
                                        << false << mark + "ab";
    // Here the mark comes as a JSON escape made of plain letters, so it becomes a character only
    // after parsing. The result must be the same as for the raw bytes.
    QTest::newRow("escaped mark") << QByteArray(R"("\ufeffab")") << false << mark + "ab";
    QTest::newRow("mark alone") << QByteArray("\"\xef\xbb\xbf\"") << false << mark;
    QTest::newRow("two marks") << QByteArray("\"\xef\xbb\xbf\\ufeffa\"") << false
                               << mark + mark + "a";
    QTest::newRow("mark inside") << QByteArray("\"a\xef\xbb\xbf\"") << false << "a" + mark;
    // The body begins with one mark and the text with another. Only the first is dropped, so the
    // text still begins with its own.
    QTest::newRow("the body's mark is not the text's") << QByteArray("\"\xef\xbb\xbf"
                                                                     "ab\"")
                                                       << true << mark + "ab";
    QTest::newRow("plain") << QByteArray(R"("ab")") << true << QStringLiteral("ab");
}

// A U+FEFF that begins a text value is a character of it: only one that begins the body marks
// its encoding. Every reader of answers keeps it: the scan's, the listings' and the token's.
void TestRecords::textKeptAsSent() {
    QFETCH(QByteArray, value);
    QFETCH(bool, markedBody);
    QFETCH(QString, text);

    const QByteArray bodyMark = markedBody ? QByteArray("\xef\xbb\xbf") : QByteArray();
    // Puts the optional mark in front of the whole body; the values are spliced into the JSON with
    // the quotes they already have.
    const auto body = [&](const QByteArray &json) { return answer(bodyMark + json); };

    const HttpResponse scan =
        body(R"({"firstName":)" + value + R"(,"escortPersons":[{"lastName":)" + value + "}]}");
    const GuestInfo info = GuestInfo::fromJson(readJsonBody(scan));
    QCOMPARE(info.firstName, text);
    QCOMPARE(info.escortPersons->first().lastName, text);

    const HttpResponse guests =
        body(R"({"items":[{"id":)" + value + R"(,"userAccount":{"email":)" + value + "}}]}");
    // There are two ways to read a listing, and both must keep the mark, in the guest itself and
    // in the account nested in it.
    for (const QList<Guest> &read :
         {readGuestListing(guests), decodeListing(guests, &guestFromJson)}) {
        QCOMPARE(read.first().id, text);
        QCOMPARE(read.first().userAccount->email, text);
    }
    const HttpResponse events = body(R"({"items":[{"displayName":)" + value + "}]}");
    QCOMPARE(readEventListing(events).first().displayName, text);
    QCOMPARE(decodeListing(events, &eventFromJson).first().displayName, text);

    // The lifetime is left out and the time given is arbitrary, because only the access token's
    // text is compared.
    const HttpResponse token =
        body(R"({"access_token":)" + value + R"(,"refresh_token":)" + value + "}");
    QCOMPARE(
        AuthToken::fromTokenResponse(readJsonBody(token), QDateTime::currentDateTime()).accessToken,
        text);
}

void TestRecords::keepOnlyOneMember_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("kept"); // the document written out; empty when parsing fails

    // Only members at the top level are chosen. The labelAsset inside "a" goes away together with
    // "a", while the one inside the kept member stays.
    QTest::newRow("others left out")
        << QByteArray(R"({"a":[1,{"labelAsset":2}],"labelAsset":{"labelAsset":3,"p":"x"},"z":{}})")
        << QByteArray(R"({"labelAsset":{"labelAsset":3,"p":"x"}})");
    QTest::newRow("the last of repeated members")
        << QByteArray(R"({"labelAsset":1,"labelAsset":[2]})")
        << QByteArray(R"({"labelAsset":[2]})");
    QTest::newRow("none of it") << QByteArray(R"({"a":1})") << QByteArray("{}");
    // The choice applies to an object only: when the body is a list, it is returned whole.
    QTest::newRow("a list is no object")
        << QByteArray(R"([{"a":1}])") << QByteArray(R"([{"a":1}])");
    // The comma before the closing bracket is an error in a member that would be dropped. The
    // parse must fail all the same, so leaving members out does not make the parser less strict.
    QTest::newRow("members left out are still read")
        << QByteArray(R"({"labelAsset":null,"a":[1,]})") << QByteArray();
    // The JSON takes 25 bytes; the NUL and the bracket make 27. The length is given so that the
    // two last bytes are part of the body.
    QTest::newRow("and still JSON after a NUL byte")
        << QByteArray("{\"labelAsset\":null,\"a\":1}\0]", 27) << QByteArray();
}

// A member kept alone, as a check-in answer is read for its badge.
void TestRecords::keepOnlyOneMember() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, kept);

    try {
        // A written document is never empty, so a body that should have failed but is parsed does
        // not match its empty column either.
        QCOMPARE(QByteArray::fromStdString(parseJsonText(body, "labelAsset").dump()), kept);
    } catch (const FormatFailure &) {
        QVERIFY(kept.isEmpty());
    }
}

// The instant token lifetimes are added to.
QDateTime tokenNow() {
    // The time has 250 ms, so an expiry that loses the milliseconds of the starting time would not
    // match.
    return QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0, 250));
}

void TestRecords::tokenResponse_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("expiresIn");
    // Where the token expires; null: now plus expiresIn seconds.
    QTest::addColumn<QDateTime>("expirationDate");

    QTest::newRow("with lifetime")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":3600,)"
                      R"("token_type":"bearer"})")
        << true << qint64(3600) << QDateTime();
    // A missing lifetime is kept as -1. With the null date this means an expiry of now minus one
    // second, so such a token counts as expired from the start.
    QTest::newRow("without lifetime")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1"})") << true << qint64(-1)
        << QDateTime();
    QTest::newRow("lifetime null")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":null})") << true
        << qint64(-1) << QDateTime();
    // The lifetime follows the same rule as all integers: 2.0 is refused although its value is
    // whole.
    QTest::newRow("lifetime with fraction")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":2.0})") << false
        << qint64(0) << QDateTime();
    QTest::newRow("lifetime as text")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":"3600"})")
        << false << qint64(0) << QDateTime();
    // The test searches the error message for this number, so it should not occur there by chance.
    QTest::newRow("access token a number")
        << QByteArray(R"({"access_token":12345,"refresh_token":"RT-1","expires_in":3600})") << false
        << qint64(0) << QDateTime();
    QTest::newRow("access token missing")
        << QByteArray(R"({"refresh_token":"RT-1","expires_in":3600})") << false << qint64(0)
        << QDateTime();
    QTest::newRow("refresh token null")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":null})") << false << qint64(0)
        << QDateTime();
    QTest::newRow("body a list") << QByteArray(R"([{"access_token":"AT-1"}])") << false << qint64(0)
                                 << QDateTime();
    QTest::newRow("body text") << QByteArray(R"("AT-1")") << false << qint64(0) << QDateTime();

    // A lifetime whose end no date can hold ends at the latest (or earliest) one that can.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("lifetime of the largest integer")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":)" +
                      QByteArray::number(largest) + "}")
        << true << largest << AuthToken::latestExpirationDate();
    // Times 1000 this gives 9223372036854776000, which is 193 more than the largest qint64. One
    // second less would still fit, so the row sits right at the edge where the multiplication
    // overflows.
    QTest::newRow("lifetime whose milliseconds pass the largest integer")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1",)"
                      R"("expires_in":9223372036854776})")
        << true << qint64(9223372036854776) << AuthToken::latestExpirationDate();
    // Now plus this lifetime falls in the last day before the largest qint64 of milliseconds.
    QTest::newRow("lifetime ending past the latest date")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1",)"
                      R"("expires_in":9223370259200000})")
        << true << qint64(9223370259200000) << AuthToken::latestExpirationDate();
    // In milliseconds this is 9.0e18, below the limit of about 9.22e18 even after the current time
    // is added. The date must be exact here and not cut to the latest one.
    QTest::newRow("long lifetime within the dates")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1",)"
                      R"("expires_in":9000000000000000})")
        << true << qint64(9000000000000000) << QDateTime();
    // The limit applies downwards too: the lifetime itself is kept unchanged, and only the date is
    // moved to the earliest one allowed.
    QTest::newRow("lifetime of the smallest integer")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1",)"
                      R"("expires_in":-9223372036854775808})")
        << true << std::numeric_limits<qint64>::min() << AuthToken::earliestExpirationDate();
    // A number out of range under a key that the token does not use must not cost the user the
    // log-in.
    QTest::newRow("number beyond a double in another key")
        << QByteArray(R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":60,)"
                      R"("scope_rank":1e400})")
        << true << qint64(60) << QDateTime();
}

void TestRecords::tokenResponse() {
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(qint64, expiresIn);
    QFETCH(QDateTime, expirationDate);

    const QDateTime now = tokenNow();
    if (accepted) {
        const AuthToken token = AuthToken::fromTokenResponse(parse(body), now);
        QCOMPARE(token.accessToken, QStringLiteral("AT-1"));
        QCOMPARE(token.refreshToken, QStringLiteral("RT-1"));
        QCOMPARE(token.expiresIn, expiresIn);
        // Qt treats all invalid dates as equal, so without this check an overflow on both sides of
        // the comparison below could pass.
        QVERIFY(token.expirationDate.isValid());
        QCOMPARE(token.expirationDate,
                 expirationDate.isNull() ? now.addSecs(expiresIn) : expirationDate);
        return;
    }
    try {
        AuthToken::fromTokenResponse(parse(body), now);
        QFAIL("made a token");
    } catch (const TypeError &error) {
        // The description may reach a log: it must not carry token texts.
        QVERIFY2(!error.description().contains("AT-1") && !error.description().contains("RT-1") &&
                     !error.description().contains("12345"),
                 qPrintable(error.description()));
    }
}

// These texts are what the settings file holds, so a renamed one would make stored settings
// unreadable. The order is fixed as well: the table for reading texts back refers to the modes by
// their index.
void TestRecords::modeStoredTexts() {
    QStringList checkin;
    for (CheckinMode mode : allCheckinModes())
        checkin << toStoredText(mode);
    QCOMPARE(checkin, QStringList({"CheckinMode.checkIn", "CheckinMode.checkOut",
                                   "CheckinMode.checkInAndOut"}));

    QStringList escort;
    for (EscortCheckinMode mode : allEscortCheckinModes())
        escort << toStoredText(mode);
    QCOMPARE(escort, QStringList({"EscortCheckinMode.manualSelection", "EscortCheckinMode.all",
                                  "EscortCheckinMode.mainGuestOnly"}));

    // The extra parentheses keep the comma between the braces from being read as the start of
    // another macro argument.
    QCOMPARE(ScannerSettings::defaults,
             (ScannerSettings{CheckinMode::checkInAndOut, EscortCheckinMode::manualSelection}));
}

// Each text is offered to both enumerations, and no row matches both. Only the name counts: it is
// compared exactly, case included.
void TestRecords::modeFromStoredText_data() {
    QTest::addColumn<QString>("text");
    // Index in allCheckinModes() / allEscortCheckinModes(), -1 for no match.
    QTest::addColumn<int>("checkin");
    QTest::addColumn<int>("escort");

    QTest::newRow("check in") << "CheckinMode.checkIn" << 0 << -1;
    QTest::newRow("check out") << "CheckinMode.checkOut" << 1 << -1;
    QTest::newRow("in and out") << "CheckinMode.checkInAndOut" << 2 << -1;
    QTest::newRow("manual") << "EscortCheckinMode.manualSelection" << -1 << 0;
    QTest::newRow("all") << "EscortCheckinMode.all" << -1 << 1;
    QTest::newRow("main guest only") << "EscortCheckinMode.mainGuestOnly" << -1 << 2;
    // A text without a full stop is the name itself.
    QTest::newRow("no full stop") << "all" << -1 << 1;
    QTest::newRow("no full stop, check out") << "checkOut" << 1 << -1;
    // The type name is not compared, so a check-in mode is found behind the other enumeration's
    // name. The caller must know which kind of mode it is reading.
    QTest::newRow("other type name") << "EscortCheckinMode.checkOut" << 1 << -1;
    QTest::newRow("wrong case") << "EscortCheckinMode.All" << -1 << -1;
    QTest::newRow("wrong case inside") << "CheckinMode.checkin" << -1 << -1;
    QTest::newRow("unknown name") << "EscortCheckinMode.everyone" << -1 << -1;
    // The first full stop ends the type name, which leaves "x.checkIn" and no match, although the
    // text ends in a valid name.
    QTest::newRow("second full stop") << "CheckinMode.x.checkIn" << -1 << -1;
    QTest::newRow("nothing after stop") << "CheckinMode." << -1 << -1;
    QTest::newRow("empty") << "" << -1 << -1;
}

void TestRecords::modeFromStoredText() {
    QFETCH(QString, text);
    QFETCH(int, checkin);
    QFETCH(int, escort);

    const std::optional<CheckinMode> checkinMode = checkinModeFromStoredText(text);
    QCOMPARE(checkinMode.has_value(), checkin >= 0);
    // If a match is missing or unexpected, the comparison above has already left the function, so
    // the index is not -1 here.
    if (checkinMode)
        QCOMPARE(*checkinMode, allCheckinModes().at(checkin));

    const std::optional<EscortCheckinMode> escortMode = escortCheckinModeFromStoredText(text);
    QCOMPARE(escortMode.has_value(), escort >= 0);
    if (escortMode)
        QCOMPARE(*escortMode, allEscortCheckinModes().at(escort));
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
