// The listing decoder that reads straight from the bytes against the one that builds a document:
// on every answer both must give the same records, or fail with the same kind and description,
// also when the bytes arrive in pieces.

#include "await_task.h"
#include "demo_data.h"
#include "demo_server.h"
#include "entities/escort_info.h"
#include "entities/event.h"
#include "entities/failure.h"
#include "entities/guest.h"
#include "entities/listing_decoder.h"
#include "entities/record_keys.h"
#include "net/http_client.h"
#include "record_reference.h"
#include "services/auth_token_service.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/listing_answer.h"
#include "test_store.h"
#include "json/json_text.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <random>
#include <vector>

using namespace tallivo;

namespace {

// What one decoder made of one answer: the records it read, or the kind and text of its failure. A
// run fills one of the two lists and leaves the other empty, so guest and event runs share the
// type.
struct Outcome {
    QString failure; // "format", "type", "other" or empty when the answer decodes
    QString description;
    QList<Guest> guests;
    QList<Event> events;

    // Compares every field, so two decoders agree only when their failure texts match word for
    // word and the records are equal in content and order.
    bool operator==(const Outcome &) const = default;
};

// Runs decode and turns an exception into data, so that failures can be compared like results. A
// decoder that throws never reaches the assignment in the lambda, so a failed outcome has empty
// lists. The std::exception handler stands last, or it could take the two named failures first and
// lose their kind.
template <typename Decode> Outcome outcomeOf(Decode decode) {
    Outcome outcome;
    try {
        decode(outcome);
    } catch (const FormatFailure &failure) {
        outcome.failure = QStringLiteral("format");
        outcome.description = failure.description();
    } catch (const TypeError &error) {
        outcome.failure = QStringLiteral("type");
        outcome.description = error.description();
    } catch (const std::exception &error) {
        outcome.failure = QStringLiteral("other");
        outcome.description = QString::fromUtf8(error.what());
    }
    return outcome;
}

// Text for failure messages only. It shows counts, not contents: two outcomes of "3 guests, 0
// events" may still differ, so equality has to be tested on the outcomes themselves.
QString describe(const Outcome &outcome) {
    if (!outcome.failure.isEmpty())
        return outcome.failure + QStringLiteral(": ") + outcome.description;
    return QStringLiteral("%1 guests, %2 events")
        .arg(outcome.guests.size())
        .arg(outcome.events.size());
}

// A null contentType means an answer without the header, while an empty but non-null one would add
// a header with an empty value.
HttpResponse answer(const QByteArray &body, const QByteArray &contentType) {
    HttpResponse response{200, {}, body};
    if (!contentType.isNull())
        response.headers.insert("content-type", contentType);
    return response;
}

// A body arriving in pieces of one size, as a download hands them over.
class Pieces final : public ListingFeed {
public:
    // Keeps a view and no copy, so the body must outlive the object. The size must be above zero,
    // or the first piece would already be empty.
    Pieces(QByteArrayView body, qsizetype size)
        : m_rest(body)
        , m_size(size) {}
    QByteArrayView next() override {
        // The minimum keeps the last piece inside the body: 10 bytes in pieces of 7 come as 7,
        // then 3, and from then on as empty views.
        const QByteArrayView piece = m_rest.first(std::min(m_size, m_rest.size()));
        m_rest = m_rest.sliced(piece.size());
        return piece;
    }

private:
    QByteArrayView m_rest;
    qsizetype m_size;
};

// A text and its characters split across pieces: one byte, a few, a network read.
constexpr qsizetype pieceSizes[] = {1, 7, 4096};

// Whether a parsed document holds a number beyond a double's range, without recursing per level.
bool holdsInfinity(const Json &document) {
    // An own stack of pointers takes the place of recursion. The pointers stay valid because the
    // document is neither changed nor destroyed during the walk.
    std::vector<const Json *> pending{&document};
    while (!pending.empty()) {
        const Json *value = pending.back();
        pending.pop_back();
        // Integers are passed over, as only a floating-point value can be infinite.
        if (value->is_number_float() && !std::isfinite(value->get<double>()))
            return true;
        // Iterating over an object yields its values, so lists and objects can share this loop.
        if (value->is_structured()) {
            for (const Json &element : *value)
                pending.push_back(&element);
        }
    }
    return false;
}

// Both decoders below read the text with the project's own JSON reader; on shorter bodies it is
// held to the general parser, which differs only where it stops at a NUL byte or refuses a
// number beyond a double's range.
QString parserDisagreement(const HttpResponse &response) {
    QByteArray text;
    try {
        // Bytes that do not fit the charset give no text, so there is nothing to hold the parsers
        // to. How the decoders fail on them is compared in disagreement().
        text = response.text().toUtf8();
    } catch (const FormatFailure &) {
        return {};
    }
    // The size limit keeps the bodies nested 100000 levels deep away from the comparison and the
    // dumps below, and the NUL check leaves out the texts on which the two parsers differ by
    // design.
    if (text.size() > 5000 || text.contains('\0'))
        return {};
    // With the last argument false, a syntax error gives a discarded value instead of an
    // exception.
    const Json general =
        Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    try {
        const Json own = parseJsonText(text);
        // If the general parser refused the text, the own one may have read it only when a number
        // became infinite: {"n":1e400} passes, while an accepted {"n":1,} is reported. If both
        // read it, the values must be equal.
        if (general.is_discarded() ? !holdsInfinity(own) : !(own == general))
            return QStringLiteral("the parsers differ: general %1, own %2")
                .arg(QString::fromStdString(general.dump()), QString::fromStdString(own.dump()));
    } catch (const FormatFailure &failure) {
        // Failing together counts as agreement here; the two failure texts are not compared.
        if (!general.is_discarded())
            return QStringLiteral("own parser failed (%1), the general one read %2")
                .arg(failure.description(), QString::fromStdString(general.dump()));
    }
    return {};
}

// Compares both decoders as guest and as event listings, and the streaming one with the body in
// pieces where its charset is read as it comes; an empty text when they agree.
QString disagreement(const QByteArray &body,
                     const QByteArray &contentType = "application/json; charset=utf-8") {
    const HttpResponse response = answer(body, contentType);
    if (const QString parsers = parserDisagreement(response); !parsers.isEmpty())
        return parsers;
    // The decoder that builds a document sets the expected outcome, and the streaming one is
    // measured against it.
    const Outcome oldGuests =
        outcomeOf([&](Outcome &o) { o.guests = decodeListing(response, &guestFromJson); });
    const Outcome newGuests = outcomeOf([&](Outcome &o) { o.guests = readGuestListing(response); });
    if (!(oldGuests == newGuests))
        return QStringLiteral("guests: document %1, stream %2")
            .arg(describe(oldGuests), describe(newGuests));
    // The same body is read again as events whatever it holds. A guest answer thus also shows how
    // the event readers treat keys and kinds meant for another record.
    const Outcome oldEvents =
        outcomeOf([&](Outcome &o) { o.events = decodeListing(response, &eventFromJson); });
    const Outcome newEvents = outcomeOf([&](Outcome &o) { o.events = readEventListing(response); });
    if (!(oldEvents == newEvents))
        return QStringLiteral("events: document %1, stream %2")
            .arg(describe(oldEvents), describe(newEvents));
    const QByteArray charset = response.charset();
    // No value means that this charset is not decoded piece by piece, so the comparison of the
    // whole body above is all there is to check.
    const std::optional<ListingEncoding> encoding = listingEncodingOf(charset);
    if (!encoding)
        return {};
    for (const qsizetype size : pieceSizes) {
        const Outcome guests = outcomeOf([&](Outcome &o) {
            // Reading uses a feed up, so each run gets a new one.
            Pieces pieces(body, size);
            // The failure for bytes outside the charset is handed in ready-made, since this entry
            // point gets no response to take the charset from. Its description is compared with
            // that of the whole-body run.
            o.guests = decodeGuestItems(pieces, *encoding, notTextFailure(charset));
        });
        const Outcome events = outcomeOf([&](Outcome &o) {
            Pieces pieces(body, size);
            o.events = decodeEventItems(pieces, *encoding, notTextFailure(charset));
        });
        // The whole-body outcomes already equal those of the document decoder, so a match here
        // ties the pieces to that one as well.
        if (!(guests == newGuests) || !(events == newEvents))
            return QStringLiteral("in pieces of %1: guests %2 for %3, events %4 for %5")
                .arg(size)
                .arg(describe(guests), describe(newGuests), describe(events), describe(newEvents));
    }
    return {};
}

// The failure kind of the document decoder, to show what a corpus covers.
QString oldFailure(const QByteArray &body, const QByteArray &contentType) {
    // Reads the body as a guest listing only. The result is "format", "type", "other" or, when the
    // answer decodes, an empty text.
    const HttpResponse response = answer(body, contentType);
    return outcomeOf([&](Outcome &o) { o.guests = decodeListing(response, &guestFromJson); })
        .failure;
}

// A macro because QVERIFY2 returns from the function it stands in: the first disagreement thus
// ends the test function itself, even from inside a loop. Use it only in functions returning void.
// __VA_OPT__ adds the comma only when a content type follows; without one the default, UTF-8,
// applies. The message shows at most 300 bytes of the body, with unprintable ones percent-encoded.
#define COMPARE_DECODERS(body, ...)                                                                \
    do {                                                                                           \
        const QString differs = disagreement(body __VA_OPT__(, ) __VA_ARGS__);                     \
        QVERIFY2(differs.isEmpty(),                                                                \
                 qPrintable(differs + QStringLiteral("\n  body: ") +                               \
                            QString::fromLatin1(                                                   \
                                QByteArray(body).left(300).toPercentEncoding("{}[]\":,. _-"))));   \
    } while (false)

// Balanced nesting, and therefore valid JSON with the default brackets: deep(3) is [[[]]].
QByteArray deep(qsizetype depth, char open = '[', char close = ']') {
    return QByteArray(depth, open) + QByteArray(depth, close);
}

// Nested objects around a number: deepObject(2) is {"a":{"a":1}}.
QByteArray deepObject(qsizetype depth) {
    QByteArray text;
    for (qsizetype i = 0; i < depth; ++i)
        text += "{\"a\":";
    return text + "1" + QByteArray(depth, '}');
}

// Inserts the text as it stands, without checking it, so a broken item gives a broken answer.
QByteArray items(const QByteArray &item) {
    return "{\"items\":[" + item + "]}";
}

// A guest holding value under key, at each level a record can sit in a guest listing.
QList<QByteArray> guestsWith(std::string_view key, const QByteArray &value) {
    // The length is passed along because a string_view need not end in a NUL byte.
    const QByteArray member = "\"" + QByteArray(key.data(), qsizetype(key.size())) + "\":" + value;
    // The four places are the guest itself, its second escort, its account and the account's user.
    // The escort comes after a good one, so a failure there arises when a record of the same list
    // has already been read.
    return {items("{" + member + "}"),
            items(R"({"id":"g","escortPersons":[{"number":1},{)" + member + "}]})"),
            items(R"({"userAccount":{)" + member + "}})"),
            items(R"({"userAccount":{"email":"a@b","user":{)" + member + "}}})")};
}

// One or more values of each JSON kind. The long integers sit at the limits: the largest signed
// 64-bit value, one above it, one below the smallest, and 2 to the power of 64, which fits no
// 64-bit integer. 1e3 is a whole number written as a floating-point one.
const QList<QByteArray> literals = {"\"x\"",
                                    "\"\"",
                                    "true",
                                    "false",
                                    "0",
                                    "-1",
                                    "9223372036854775807",
                                    "9223372036854775808",
                                    "-9223372036854775809",
                                    "18446744073709551616",
                                    "1.5",
                                    "1e3",
                                    "-0",
                                    "[]",
                                    "[1,{}]",
                                    "{}",
                                    "{\"a\":[1]}",
                                    "null"};

// Adds the event listing of both environments and the guest search of each of their events to the
// list, so despite its name the parameter ends up with guest answers too. Returns the largest
// guest answer, or a null array if no search gave one.
QByteArray seedAnswers(std::vector<QByteArray> &events) {
    const demo::Seed seed = demo::loadSeed(QString(), QDateTime::currentMSecsSinceEpoch());
    const QStringList statuses{"CONFIRMED", "APPEARED", "OPEN", "ADDED", "INVITED", "DECLINED"};
    QByteArray largest;
    for (const demo::Environment *environment : {&seed.produktiv, &seed.test}) {
        events.push_back(QByteArray::fromStdString(environment->eventsJson().dump()));
        for (const demo::Event &event : environment->events) {
            const auto found = environment->searchGuests(event.id, statuses, QString());
            if (!found)
                continue;
            QByteArray body = QByteArray::fromStdString(found->dump());
            events.push_back(body);
            if (body.size() > largest.size())
                largest = body;
        }
    }
    return largest;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Each test sends its bodies through disagreement(),
// except readOnAWorker(), which drives the services over a real connection.
class TestGuestDecoder : public QObject {
    Q_OBJECT

private slots:
    void seedAnswers();
    void everyKeyEveryKind();
    void malformed_data();
    void malformed();
    void cutShort();
    void charsets_data();
    void charsets();
    void mutations();
    void readOnAWorker_data();
    void readOnAWorker();
};

void TestGuestDecoder::seedAnswers() {
    std::vector<QByteArray> answers;
    // The leading :: is needed, as the member function of the same name hides the helper here.
    const QByteArray largest = ::seedAnswers(answers);
    // Without escorts in the largest answer, the nested records would go untested and agreement
    // would say little.
    QVERIFY(largest.contains("escortPersons"));
    for (const QByteArray &body : answers)
        COMPARE_DECODERS(body);
    // Decoded records, not only agreeing failures.
    QVERIFY(!readGuestListing(answer(largest, "application/json")).isEmpty());
}

// Each known key of each record, with a value of every kind, at every level of a guest listing
// and in an event: the kinds are refused with the same description, in the same order.
void TestGuestDecoder::everyKeyEveryKind() {
    // Keys written out by hand, to which the groups from the record tables are added below.
    // "unknownKey" stands for a member that no record knows.
    QStringList keys = {
        "id",        "visitorCount", "checkinCount", "escortPersons", "userAccount",  "number",
        "firstName", "lastName",     "checkedIn",    "checkedOut",    "presentDates", "email",
        "user",      "displayName",  "status",       "visibility",    "useDate",      "endDate",
        "testInfo",  "address",      "unknownKey"};
    // Taking a span lets the one lambda accept tables of different lengths.
    const auto addGroups = [&](std::span<const KeyGroup> groups) {
        for (const KeyGroup &group : groups)
            for (std::string_view key : group.keys)
                keys.append(QString::fromUtf8(key.data(), qsizetype(key.size())));
    };
    addGroups(recordKeys::guest);
    addGroups(recordKeys::escort);
    addGroups(recordKeys::account);
    addGroups(recordKeys::user);
    addGroups(recordKeys::event);
    // Each key costs 72 bodies, 18 literals at 4 levels, so a key that occurs in several tables is
    // tried once.
    keys.removeDuplicates();

    QSet<QString> failures;
    for (const QString &key : std::as_const(keys)) {
        const std::string name = key.toStdString();
        for (const QByteArray &literal : literals) {
            for (const QByteArray &body : guestsWith(name, literal)) {
                COMPARE_DECODERS(body);
                failures.insert(oldFailure(body, "application/json; charset=utf-8"));
            }
        }
    }
    // Both a refused kind and a decoded answer must have occurred; otherwise the decoders could
    // agree throughout on a corpus that exercises one path.
    QVERIFY(failures.contains("type"));
    QVERIFY(failures.contains(""));
}

void TestGuestDecoder::malformed_data() {
    QTest::addColumn<QByteArray>("body");

    // A 1 and 399 zeros, which is 1e399. A double ends near 1.8e308, so this is out of range
    // without an exponent in the text.
    const QByteArray digits400 = "1" + QByteArray(399, '0');
    // Deep enough to exhaust the stack of a reader that calls itself once per level.
    const QByteArray deepList = deep(100000);
    const QByteArray deepObjects = deepObject(100000);

    // The answer's shape.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray(" \n\t");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("answer a list") << QByteArray(R"([{"items":[]}])");
    QTest::newRow("answer text") << QByteArray(R"("items")");
    QTest::newRow("answer null") << QByteArray("null");
    QTest::newRow("items null") << QByteArray(R"({"items":null})");
    QTest::newRow("items an object") << QByteArray(R"({"items":{}})");
    QTest::newRow("items text") << QByteArray(R"({"items":"[]"})");
    QTest::newRow("items empty") << QByteArray(R"({"items":[]})");
    QTest::newRow("item null") << QByteArray(R"({"items":[null]})");
    QTest::newRow("item a list") << QByteArray(R"({"items":[[]]})");
    QTest::newRow("item number after a good one") << QByteArray(R"({"items":[{"id":"a"},1]})");
    // Two things are wrong in one list, a record and an element that is no record. The row pins
    // down which of them is reported.
    QTest::newRow("stray element after a failing record")
        << QByteArray(R"({"items":[{"id":1},{"id":"b"},"x"]})");
    QTest::newRow("two failing records")
        << QByteArray(R"({"items":[{"id":"a"},{"id":1},{"id":2}]})");
    // A document keeps the last value of a repeated key. The streaming decoder has read the first
    // list by the time the second one comes, so it must drop that list's records and its failure.
    QTest::newRow("items twice, the last counts")
        << QByteArray(R"({"items":[{"id":1}],"error":null,"items":[{"id":"b"}]})");
    QTest::newRow("items twice, the last fails")
        << QByteArray(R"({"items":[{"id":"a"}],"items":[{"id":1}]})");
    QTest::newRow("items twice, the last not a list")
        << QByteArray(R"({"items":[{"id":"a"}],"items":null})");
    // The name counts only at the top of the answer: the inner lists called "items" are an unknown
    // member of a record and part of an unrelated value.
    QTest::newRow("items inside items")
        << QByteArray(R"({"items":[{"items":[1],"id":"a"}],"x":{"items":5}})");

    // Kinds, nulls, repeated keys and the order failures are reported in.
    QTest::newRow("every kept key null")
        << items(R"({"id":null,"visitorCount":null,"checkinCount":null,"escortPersons":null,
                     "userAccount":null,"displayName":null,"useDate":null,"endDate":null})");
    // Several members have the wrong kind, and the one reported depends on the order of the
    // checks, not on the order in the text. A reader that stopped at the first wrong value it met
    // could name another one.
    QTest::newRow("later key checked first")
        << items(R"({"registerDate":"x","vip":"y","id":5,"escortPersons":[{"number":"1"}]})");
    QTest::newRow("verified key before kept key in the text")
        << items(R"({"vip":"yes","visitorCount":"2"})");
    // The number would be refused, but the texts after it replace it before it counts.
    QTest::newRow("repeated key, the last counts") << items(R"({"id":1,"id":"g","id":"h"})");
    QTest::newRow("repeated key, the last fails") << items(R"({"id":"g","id":1})");
    QTest::newRow("repeated key, the last null") << items(R"({"id":1,"id":null})");
    QTest::newRow("repeated escorts, the first fails")
        << items(R"({"escortPersons":[{"number":"1"}],"escortPersons":[{"number":2}]})");
    QTest::newRow("repeated escorts, the last fails")
        << items(R"({"escortPersons":[{"number":1}],"escortPersons":[{"number":2},5]})");
    // The second account replaces the first as a whole and is not merged with it, so the wrong id
    // inside the first one's user must leave no trace.
    QTest::newRow("repeated account")
        << items(R"({"userAccount":{"user":{"id":1}},"userAccount":{"email":"a"}})");
    QTest::newRow("repeated present dates")
        << items(R"({"escortPersons":[{"presentDates":[1,2],"presentDates":[3]}]})");
    QTest::newRow("escort element failures")
        << items(R"({"escortPersons":[{"number":1},[],{"number":"x"}]})");
    QTest::newRow("escort failure before element failure")
        << items(R"({"escortPersons":[{"number":"x"},[]]})");
    QTest::newRow("user failure after account failure")
        << items(R"({"userAccount":{"user":{"isAccount":1},"company":2}})");
    QTest::newRow("account failure after escort failure")
        << items(R"({"userAccount":{"company":2},"escortPersons":[{"visible":"1"}]})");
    QTest::newRow("present dates of every kind")
        << items(R"({"escortPersons":[{"presentDates":[null,1,"a",[],{},[[{}]],true]}]})");

    // Deep nesting wherever a value is not kept, and where a record is expected.
    QTest::newRow("deep present dates")
        << items(R"({"escortPersons":[{"presentDates":)" + deepList + "}]}");
    QTest::newRow("deep objects in present dates")
        << items(R"({"escortPersons":[{"presentDates":[)" + deepObjects + "]}]}");
    QTest::newRow("deep verified list")
        << items(R"({"escortPersons":[{"latestTest":)" + deepList + "}]}");
    QTest::newRow("deep verified object")
        << items(R"({"escortPersons":[{"mainTicket":)" + deepObjects + "}]}");
    QTest::newRow("deep any value") << items(R"({"id":"e","address":)" + deepList + "}");
    QTest::newRow("deep unknown key") << items(R"({"x":)" + deepObjects + R"(,"id":"g"})");
    QTest::newRow("deep for a text") << items(R"({"id":)" + deepList + "}");
    QTest::newRow("deep item") << "{\"items\":[" + deepList + "]}";
    QTest::newRow("deep beside items") << R"({"errorMessage":)" + deepList + R"(,"items":[]})";
    QTest::newRow("deep answer") << deepList;
    // The lists are never closed. items() still appends its own ending, so one level closes and
    // the brace after it meets an open list.
    QTest::newRow("deep and cut short") << items(R"({"x":)" + QByteArray(100000, '['));

    // Numbers beyond a double's range: they fail the answer only where a record keeps the value.
    QTest::newRow("1e400 kept") << items(R"({"visitorCount":1e400})");
    QTest::newRow("1e400 kept in a later escort")
        << items(R"({"escortPersons":[{"number":1},{"firstName":-1e400}]})");
    QTest::newRow("1e400 for a kept list") << items(R"({"escortPersons":1e400})");
    // This row and the next put a wrong kind and an out-of-range number into one record, in both
    // orders, to fix which failure wins.
    QTest::newRow("1e400 kept after a wrong kind") << items(R"({"id":1,"visitorCount":1e400})");
    QTest::newRow("1e400 kept before a wrong kind")
        << items(R"({"visitorCount":1e400,"vip":"yes"})");
    QTest::newRow("1e400 kept in a record after a failing one")
        << QByteArray(R"({"items":[{"id":1},{"id":1e400}]})");
    QTest::newRow("1e400 for a verified user") << items(R"({"userAccount":{"user":1e400}})");
    QTest::newRow("1e400 in an any value") << items(R"({"id":"e","address":1e400})");
    QTest::newRow("1e400 in present dates")
        << items(R"({"escortPersons":[{"presentDates":[1e400,-1e400]}]})");
    QTest::newRow("1e400 in an unknown key") << items(R"({"id":"g","rank":1e400})");
    QTest::newRow("1e400 as an item") << items("1e400");
    QTest::newRow("-1e400 verified") << items(R"({"maxVisitor":-1e400})");
    QTest::newRow("400 digits in an escort")
        << items(R"({"escortPersons":[{"number":-)" + digits400 + "}]}");
    QTest::newRow("400 digits in an any value")
        << items(R"({"address":{"zip":)" + digits400 + "}}");
    QTest::newRow("1e400 beside items") << QByteArray(R"({"total":1e400,"items":[]})");
    QTest::newRow("1e400 after a failing record")
        << QByteArray(R"({"items":[{"id":1}],"n":1e400})");
    QTest::newRow("1e400 alone") << QByteArray("1e400");
    // The counterpart to the rows above: large, but still within a double's range.
    QTest::newRow("1e308") << items(R"({"address":1e308,"visitorCount":1e308})");
    // Too small for a double instead of too large. It underflows towards zero and stays finite.
    QTest::newRow("tiny") << items(R"({"address":1e-400})");

    // Text that is not JSON.
    QTest::newRow("html") << QByteArray("<html>502 Bad Gateway</html>");
    QTest::newRow("trailing text") << QByteArray(R"({"items":[]} x)");
    QTest::newRow("trailing object") << QByteArray(R"({"items":[]}{})");
    QTest::newRow("trailing comma") << QByteArray(R"({"items":[{"id":"a"},]})");
    QTest::newRow("comment") << QByteArray("{\"items\":[]/* c */}");
    QTest::newRow("single quotes") << QByteArray("{'items':[]}");
    // The length is given because a plain C string would end at the NUL byte: 12 bytes of JSON and
    // the NUL make 13. The rows below count in the same way.
    QTest::newRow("nul byte") << QByteArray("{\"items\":[]}\0", 13);
    QTest::newRow("nul byte, then text") << QByteArray("{\"items\":[{\"id\":\"a\"}]}\0garbage", 30);
    QTest::newRow("nul byte, then an invalid byte") << QByteArray("{\"items\":[]}\0\xff", 14);
    QTest::newRow("nul byte first") << QByteArray("\0{\"items\":[]}", 13);
    QTest::newRow("nul byte between tokens") << QByteArray("{\"items\":\0[]}", 13);
    QTest::newRow("nul in a text") << QByteArray("{\"items\":[{\"id\":\"a\0b\"}]}", 23);
    QTest::newRow("control character in a text") << items("{\"id\":\"a\tb\"}");
    QTest::newRow("escapes") << items(R"({"id":"\u00e9\ud83d\ude00\n\"","firstName":"x"})");
    QTest::newRow("lone surrogate escape") << items(R"({"id":"\ud800"})");
    QTest::newRow("invalid escape") << items(R"({"id":"\x"})");
    // The wrong kind comes first in the text, but a document is parsed to its end before any
    // record is looked at. The streaming decoder therefore cannot report the record until it knows
    // that the rest is JSON.
    QTest::newRow("failing record, then not JSON") << QByteArray(R"({"items":[{"id":1}],})");

    // Bytes that are not UTF-8, and byte order marks.
    QTest::newRow("latin-1 byte in a text") << items("{\"id\":\"M\xfcller\"}");
    // 0xFC is ü in ISO-8859-1 and invalid in UTF-8, so malformed() sees this body fail under one
    // charset and decode under another.
    QTest::newRow("latin-1 byte outside") << QByteArray("{\"items\":[]}\xe9");
    // A two-byte form of the slash, which UTF-8 allows only as one byte. The next two rows encode
    // U+D800 and U+110000, which UTF-8 excludes as well.
    QTest::newRow("overlong") << items("{\"id\":\"\xc0\xaf\"}");
    QTest::newRow("surrogate") << items("{\"id\":\"\xed\xa0\x80\"}");
    QTest::newRow("beyond U+10FFFF") << items("{\"id\":\"\xf4\x90\x80\x80\"}");
    // The first two of the three bytes of the euro sign, so the text ends in the middle of a
    // character.
    QTest::newRow("cut sequence at the end") << QByteArray("{\"items\":[]}\xe2\x82");
    // U+FFFF is a noncharacter, yet its UTF-8 form is well formed, unlike the rows above.
    QTest::newRow("noncharacter") << items("{\"id\":\"\xef\xbf\xbf\"}");
    QTest::newRow("invalid byte and wrong kind") << items("{\"id\":1,\"x\":\"\xff\"}");
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + items("{\"id\":\"a\"}");
    QTest::newRow("two byte order marks") << "\xef\xbb\xbf\xef\xbb\xbf" + items("{}");
    QTest::newRow("three byte order marks") << "\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf" + items("{}");
    QTest::newRow("cut byte order mark") << QByteArray("\xef\xbb{\"items\":[]}");
    QTest::newRow("byte order mark alone") << QByteArray("\xef\xbb\xbf");
    QTest::newRow("byte order mark inside") << QByteArray("{\"items\":\xef\xbb\xbf[]}");
    // Inside a text the mark is an ordinary character, whether written as bytes or as an escape;
    // only marks at the start of the answer are skipped.
    QTest::newRow("byte order mark in texts")
        << "\xef\xbb\xbf" + items("{\"id\":\"\xef\xbb\xbf\",\"displayName\":\"\\ufeff\\ufeffx\"}");
}

// Each body as UTF-8, and the shorter ones also without a charset (ISO-8859-1), named ISO-8859-1
// and without a Content-Type.
void TestGuestDecoder::malformed() {
    QFETCH(QByteArray, body);
    COMPARE_DECODERS(body);
    // The long bodies are the deeply nested ones; they are plain ASCII, so other charsets would
    // add time and no new case.
    if (body.size() > 1000)
        return;
    COMPARE_DECODERS(body, QByteArray("application/json"));
    COMPARE_DECODERS(body, QByteArray("application/json;charset=ISO-8859-1"));
    COMPARE_DECODERS(body, QByteArray());
}

// An answer cut off at every byte: the connection can close anywhere.
void TestGuestDecoder::cutShort() {
    std::vector<QByteArray> answers;
    const QByteArray largest = ::seedAnswers(answers);
    // Every byte of the first registrations, then a sample of the rest.
    constexpr qsizetype everyByte = 1500;
    // The minimum guards against an answer shorter than 1500 bytes, where left() would go on
    // returning the whole body.
    for (qsizetype size = 0; size < std::min(everyByte, largest.size()); ++size)
        COMPARE_DECODERS(largest.left(size));
    // Spreads about 300 cuts over the rest: 7500 bytes give a step of 20 and 301 cuts. The lower
    // bound of 1 keeps the loop moving when the rest is shorter than 300 bytes.
    const qsizetype step = std::max<qsizetype>(1, (largest.size() - everyByte) / 300);
    for (qsizetype size = everyByte; size <= largest.size(); size += step)
        COMPARE_DECODERS(largest.left(size));
}

void TestGuestDecoder::charsets_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    // ü and ß have a Latin-1 byte each and € has none, so the Latin-1 form below loses that
    // character while the UTF-8 and UTF-16 forms keep it.
    const QString text =
        QStringLiteral(R"({"items":[{"id":"Müller €","userAccount":{"lastName":"ß"}}]})");
    const QByteArray utf8 = text.toUtf8();
    const QByteArray latin1 = text.toLatin1();
    // Big-endian without a byte order mark, as the encoder writes one only on request. The row
    // with marks adds them by hand.
    QStringEncoder utf16(QStringConverter::Utf16BE);
    const QByteArray wide = utf16.encode(text);

    // Each header meets each form of the body, also those that contradict it, which makes 17 times
    // 5 rows. Mislabelled bytes must give the same text or the same failure in both decoders.
    for (const QByteArray &type :
         {QByteArray("application/json; charset=utf-8"),
          QByteArray("application/json;charset=UTF8"),
          QByteArray("application/json; charset=\"utf-8\""),
          QByteArray("application/json; CHARSET = Utf-8 "),
          QByteArray("application/json; charset=utf_8"),
          QByteArray("application/json; charset=latin1"),
          QByteArray("application/json; charset=iso-8859-1"),
          QByteArray("application/json; charset=windows-1252"),
          QByteArray("application/json; charset=us-ascii"),
          QByteArray("application/json; charset=utf-16be"),
          QByteArray("application/json; charset=utf-16"),
          QByteArray("application/json; charset=x-unknown"),
          QByteArray("application/json; charset="),
          QByteArray("application/json; charset=utf-8; charset=latin1"),
          QByteArray("application/json; format=x"), QByteArray("application/json"), QByteArray()}) {
        // A null type stands for an answer without the header and needs a row name of its own.
        const QByteArray name = type.isNull() ? QByteArray("no header") : type;
        QTest::addRow("%s, UTF-8", name.constData()) << type << utf8;
        QTest::addRow("%s, Latin-1", name.constData()) << type << latin1;
        QTest::addRow("%s, UTF-16", name.constData()) << type << wide;
        QTest::addRow("%s, marked UTF-8", name.constData()) << type << "\xef\xbb\xbf" + utf8;
        // The decoder drops one mark and the parser skips one more; the third is not JSON.
        QTest::addRow("%s, UTF-16 marked thrice", name.constData())
            << type << QByteArray("\xfe\xff\xfe\xff\xfe\xff") + wide;
    }
}

void TestGuestDecoder::charsets() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    COMPARE_DECODERS(body, contentType);
}

// Seed answers with bytes changed, inserted or removed at random places: whatever comes out, both
// decoders agree.
void TestGuestDecoder::mutations() {
    std::vector<QByteArray> answers;
    ::seedAnswers(answers);
    // The fixed start value repeats the same random choices on every run. Plain remainders are
    // used below, as the standard fixes this generator's output but not that of its distributions.
    std::mt19937 random(20240501);
    // JSON punctuation, digits and letters of its literals, so that many edits stay close to valid
    // JSON. The last three bytes break UTF-8 when they land alone in ASCII text.
    const QByteArray alphabet = "{}[],:\"\\0123456789.eE-+ntfrlusaxi \xc3\xa9\xff";
    QSet<QString> failures;
    for (int round = 0; round < 1000; ++round) {
        QByteArray body = answers[random() % answers.size()];
        // Cuts long answers to between 1 and 4000 bytes, which bounds the time per round and also
        // leaves many of them incomplete.
        if (body.size() > 4000)
            body.truncate(qsizetype(random() % 4000) + 1);
        // One to three edits. The check for an empty body comes before each one, as removals can
        // use up a short body and the remainder by its size would then divide by zero.
        for (unsigned edits = random() % 3 + 1; edits > 0 && !body.isEmpty(); --edits) {
            const qsizetype at = qsizetype(random() % body.size());
            const char c = alphabet[qsizetype(random() % alphabet.size())];
            switch (random() % 3) {
            case 0:
                body[at] = c;
                break;
            case 1:
                body.insert(at, c);
                break;
            default:
                body.remove(at, 1);
            }
        }
        COMPARE_DECODERS(body);
        // Every fourth round also goes without a Content-Type, where the invalid UTF-8 bytes can
        // be read as characters.
        if (round % 4 == 0)
            COMPARE_DECODERS(body, QByteArray());
        failures.insert(oldFailure(body, "application/json; charset=utf-8"));
    }
    // The mutations reach every outcome.
    QVERIFY(failures.contains("format"));
    QVERIFY(failures.contains("type"));
    QVERIFY(failures.contains(""));
}

void TestGuestDecoder::readOnAWorker_data() {
    QTest::addColumn<bool>("guests");
    QTest::addColumn<QByteArray>("body");
    QByteArray guests;
    QByteArray events;
    // 20000 records make the reading long enough to tell a reader that blocks the event loop from
    // one that does not. Each record ends in a comma, so the rows must add a last element.
    for (int i = 0; i < 20000; ++i) {
        const QByteArray n = QByteArray::number(i);
        guests += R"({"id":"g)" + n + R"(","firstName":"Jörg","lastName":"Nr. )" + n +
                  R"(","checkinCount":1,"escortPersons":[{"number":1,"firstName":"Ute"}]},)";
        events += R"({"id":"e)" + n + R"(","name":"Messe )" + n + R"("},)";
    }
    QTest::newRow("guests") << true << "{\"items\":[" + guests + "{\"id\":\"last\"}]}";
    QTest::newRow("events") << false << "{\"items\":[" + events + "{\"id\":\"last\"}]}";
    // The failure sits in the last element, so it arises only after 20000 good records have been
    // read.
    QTest::newRow("guests, last one of the wrong kind")
        << true << "{\"items\":[" + guests + "{\"id\":7}]}";
    // The nine characters removed are "Ute"}]}, with its quotes, so the text ends right after the
    // colon of a firstName.
    QTest::newRow("guests, cut short") << true << "{\"items\":[" + guests.chopped(9);
}

// A large listing is read while the event loop goes on, and gives what the reader gives on the
// spot. The parts the request went through may go away meanwhile (a log-out, a closing window).
void TestGuestDecoder::readOnAWorker() {
    QFETCH(bool, guests);
    QFETCH(QByteArray, body);

    demo::DemoServer server;
    QVERIFY(server.start());
    AppConfig config = TestStore::defaultConfig();
    // Both environments point at the local server, and its own certificate authority is added so
    // that the encrypted connection is accepted.
    config.prodBaseUrl = server.baseUrl().toString();
    config.testBaseUrl = server.testBaseUrl().toString();
    config.extraCaCertificates = {server.caCertificateFile()};
    // Held by pointers so that the callback below can destroy them while the listing is still
    // being read.
    auto store = std::make_unique<TestStore>(config);
    auto http = std::make_unique<HttpClient>(config.caCertificates());
    AuthToken token;
    // A token with a day left is stored before the request, so that the services find a login to
    // use. 86400 is that day in seconds.
    token.accessToken = server.issueTokens(QStringLiteral("einlass@tallivo.example")).first;
    token.expiresIn = 86400;
    token.expirationDate = QDateTime::currentDateTime().addDays(1);
    awaitTask(AuthTokenService(store->context()).saveAuthToken(token));

    // Replaces the next answer on exactly the path that the service call below requests. The
    // header names no charset, as in the expected result at the end.
    server.respondNextOnce(guests ? "apiExtern/events/e1/visitors/search"
                                  : "apiExtern/events/search",
                           200, body, {{"Content-Type", "application/json"}});
    bool answered = false;
    bool turnAfterAnswer = false;
    // Owns the connection and the timer: both end with it. It is declared after the flags and so
    // destroyed before them, which keeps the callbacks from writing to dead variables.
    QObject guard;
    QObject::connect(http->networkAccessManager(), &QNetworkAccessManager::finished, &guard, [&] {
        answered = true;
        // A timer of zero runs on a later turn of the event loop. That turn comes before the
        // result only if the reading leaves this thread free. It also moves the destruction out of
        // the signal handler, where it would delete the network manager while that is still
        // emitting.
        QTimer::singleShot(0, &guard, [&] {
            turnAfterAnswer = true;
            http.reset();
            store.reset();
        });
    });
    // The context remains while the client and the store it came from are destroyed, so reading
    // the answer must not reach back to them.
    const ServiceContext context = store->context(http.get());
    const Outcome outcome = outcomeOf([&](Outcome &o) {
        if (guests)
            o.guests = awaitTask(GuestService(context).searchGuests(QStringLiteral("e1"), {}));
        else
            o.events = awaitTask(EventService(context).getEvents());
    });
    QVERIFY(answered);
    // awaitTask() has returned by now. If the timer has not fired, the listing was read in the
    // same turn in which the answer came in.
    QVERIFY2(turnAfterAnswer, "the answer was read before the event loop could run again");
    const HttpResponse response = answer(body, "application/json");
    // The same bytes read directly on this thread, with the failure captured in the same way, so
    // the failing rows are compared like the others.
    const Outcome expected = outcomeOf([&](Outcome &o) {
        if (guests)
            o.guests = readGuestListing(response);
        else
            o.events = readEventListing(response);
    });
    // Compared first because it prints both sides readably. The full comparison after it also
    // finds records that differ while their counts agree.
    QCOMPARE(describe(outcome), describe(expected));
    QVERIFY(outcome == expected);
}

// Creates a QCoreApplication, which gives the network requests and timers an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestGuestDecoder)
#include "tst_guest_decoder.moc"
