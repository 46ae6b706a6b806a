#include "listing_decoder.h"

#include "failure.h"
#include "json.h"
#include "json_reader.h"
#include "record_keys.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tallivo {

namespace {

// The kind of a value as the parser reports it. Names match those of a document's values.
enum class Found : quint8 {
    absent, // missing or null
    null,
    text,
    boolean,
    integer,
    wideInteger, // whole, but beyond qint64
    fraction,    // written with a fraction or an exponent, or beyond the 64-bit range
    list,
    object,
};

const char *foundName(Found found) {
    switch (found) {
    case Found::text:
        return "text";
    case Found::boolean:
        return "boolean";
    case Found::integer:
        return "integer";
    case Found::wideInteger:
        return "integer beyond the 64-bit range";
    case Found::fraction:
        return "number with a fraction or an exponent";
    case Found::list:
        return "list";
    case Found::object:
        return "object";
    case Found::null:
        return "null";
    case Found::absent:
        break;
    }
    return "unknown value";
}

bool hasKind(Found found, JsonKind kind) {
    switch (kind) {
    case JsonKind::text:
        return found == Found::text;
    case JsonKind::boolean:
        return found == Found::boolean;
    case JsonKind::integer:
        return found == Found::integer;
    case JsonKind::list:
        return found == Found::list;
    case JsonKind::object:
        return found == Found::object;
    case JsonKind::any:
        return true;
    }
    return false;
}

enum class RecordType : quint8 { guest, escort, account, user, event };

// What becomes of a key's value.
enum class Use : quint8 {
    verify,  // only its kind is checked
    keep,    // a text, boolean or integer kept in the record
    count,   // a list whose elements are counted
    record,  // an object decoded as a nested record
    records, // a list of objects, each decoded as a nested record
};

struct Field {
    std::string_view key;
    JsonKind kind;
    Use use = Use::verify;
    RecordType nested = RecordType::user;
};

struct RecordSpec {
    RecordType type;
    const char *name;
    std::vector<Field> fields; // in the order fromJson checks them: its first failure is reported
};

std::vector<Field> withVerified(std::vector<Field> fields, std::span<const KeyGroup> groups,
                                std::vector<Field> after = {}) {
    for (const KeyGroup &group : groups) {
        for (std::string_view key : group.keys)
            fields.push_back({key, group.kind});
    }
    fields.insert(fields.end(), after.begin(), after.end());
    return fields;
}

const RecordSpec &specOf(RecordType type) {
    static const std::array<RecordSpec, 5> specs{{
        {RecordType::guest, "Guest",
         withVerified({{"id", JsonKind::text, Use::keep},
                       {"visitorCount", JsonKind::integer, Use::keep},
                       {"checkinCount", JsonKind::integer, Use::keep},
                       {"escortPersons", JsonKind::list, Use::records, RecordType::escort},
                       {"userAccount", JsonKind::object, Use::record, RecordType::account}},
                      recordKeys::guest)},
        {RecordType::escort, "EscortInfo",
         withVerified({{"number", JsonKind::integer, Use::keep},
                       {"firstName", JsonKind::text, Use::keep},
                       {"lastName", JsonKind::text, Use::keep},
                       {"checkedIn", JsonKind::boolean, Use::keep},
                       {"checkedOut", JsonKind::boolean, Use::keep},
                       {"presentDates", JsonKind::list, Use::count}},
                      recordKeys::escort)},
        {RecordType::account, "UserAccount",
         withVerified({{"firstName", JsonKind::text, Use::keep},
                       {"lastName", JsonKind::text, Use::keep},
                       {"email", JsonKind::text, Use::keep}},
                      recordKeys::account,
                      {{"user", JsonKind::object, Use::record, RecordType::user}})},
        {RecordType::user, "User", withVerified({}, recordKeys::user)},
        {RecordType::event, "Event",
         withVerified({{"id", JsonKind::text, Use::keep},
                       {"displayName", JsonKind::text, Use::keep},
                       {"status", JsonKind::text, Use::keep},
                       {"visibility", JsonKind::text, Use::keep},
                       {"useDate", JsonKind::boolean, Use::keep},
                       {"endDate", JsonKind::integer, Use::keep}},
                      recordKeys::event)},
    }};
    return specs[std::size_t(type)];
}

// The last value seen under one known key of the object being read.
struct Slot {
    Found found = Found::absent;
    bool boolean = false;
    qint64 integer = 0; // the value, or the number of elements counted
    QString text;
    QString failure; // a nested record's failure, with this key's path; empty when none
    QList<EscortInfo> escorts;
    UserAccount account;
};

enum class FrameType : quint8 { top, items, record, recordList, countList };

// One open container that matters; those that do not are skipped by counting their depth.
struct Frame {
    FrameType type = FrameType::top;
    const RecordSpec *spec = nullptr; // record: its own; recordList: its elements'
    std::vector<Slot> held;           // record: at least one per field of spec
    int field = -1;                   // record: the field of the pending key, -1 when unknown
    qint64 index = 0;                 // recordList: elements begun; countList: elements counted
    bool failed = false;              // recordList: an element failed, the rest need no reading
};

// The deepest chain of frames: the answer, items, a guest, its escorts, an escort, its dates.
constexpr std::size_t maxFrames = 6;

QString keyPath(const RecordSpec &spec, std::string_view key) {
    return QString::fromUtf8(spec.name) + u'.' +
           QString::fromUtf8(key.data(), qsizetype(key.size()));
}

std::optional<QString> keptText(Slot &slot) {
    if (slot.found != Found::text)
        return std::nullopt;
    return std::move(slot.text);
}

std::optional<qint64> keptInteger(const Slot &slot) {
    if (slot.found != Found::integer)
        return std::nullopt;
    return slot.integer;
}

std::optional<bool> keptBoolean(const Slot &slot) {
    if (slot.found != Found::boolean)
        return std::nullopt;
    return slot.boolean;
}

// The SAX handler. It never throws for a wrong kind: a failure found early is kept until the
// scanner has read the whole text, because a text that turns out not to be JSON fails as such, and
// a later repetition of `items` replaces the list that failed.
template <typename Record> class ListingReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit ListingReader(RecordType itemType)
        : m_itemSpec(&specOf(itemType)) {
        m_frames.resize(maxFrames);
    }

    bool null() { return scalar(Found::null); }
    bool boolean(bool value) {
        m_boolean = value;
        return scalar(Found::boolean);
    }
    bool number_integer(number_integer_t value) {
        m_integer = value;
        return scalar(Found::integer);
    }
    bool number_unsigned(number_unsigned_t value) {
        if (value > number_unsigned_t(std::numeric_limits<qint64>::max()))
            return scalar(Found::wideInteger);
        m_integer = qint64(value);
        return scalar(Found::integer);
    }
    bool number_float(number_float_t, const string_t &) { return scalar(Found::fraction); }
    bool string(string_t &value) {
        m_string = &value;
        return scalar(Found::text);
    }
    bool binary(binary_t &) { return scalar(Found::object); } // JSON text has none
    bool start_object(std::size_t) { return open(Found::object); }
    bool start_array(std::size_t) { return open(Found::list); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &key) {
        if (m_skipDepth > 0)
            return true;
        Frame &frame = m_frames[m_depth - 1];
        if (frame.type == FrameType::top) {
            m_itemsKey = key == "items";
        } else {
            frame.field = -1;
            const std::vector<Field> &fields = frame.spec->fields;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key == key) {
                    frame.field = int(i);
                    break;
                }
            }
        }
        return true;
    }

    // The records, or the failure the document's decoding reports for this answer.
    QList<Record> result() {
        if (!m_rootObject)
            throw TypeError(QStringLiteral("The answer is not an object"));
        if (m_items != Found::list)
            throw TypeError(QStringLiteral("items: not a list"));
        if (m_strayElement)
            throw TypeError(QStringLiteral("items: an element is not an object"));
        if (!m_recordFailure.isEmpty())
            throw TypeError(m_recordFailure);
        return std::move(m_records);
    }

private:
    bool scalar(Found found) {
        if (m_skipDepth == 0)
            place(found);
        return true;
    }

    bool open(Found found) {
        if (m_skipDepth > 0 || !place(found))
            ++m_skipDepth;
        return true;
    }

    bool close() {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        finish();
        return true;
    }

    Frame &push(FrameType type, const RecordSpec *spec) {
        Q_ASSERT(m_depth < maxFrames);
        Frame &frame = m_frames[m_depth++];
        frame.type = type;
        frame.spec = spec;
        frame.field = -1;
        frame.index = 0;
        frame.failed = false;
        if (type == FrameType::record) {
            // Frames of one depth serve records of different sizes: grow only, keep the rest.
            const std::size_t fields = spec->fields.size();
            if (frame.held.size() < fields)
                frame.held.resize(fields);
            for (std::size_t i = 0; i < fields; ++i)
                frame.held[i].found = Found::absent;
        }
        return frame;
    }

    // Takes a value at the current place; returns whether a container was entered (otherwise it
    // is skipped).
    bool place(Found found) {
        if (m_depth == 0) {
            if (found != Found::object)
                return false;
            m_rootObject = true;
            push(FrameType::top, nullptr);
            return true;
        }
        Frame &frame = m_frames[m_depth - 1];
        switch (frame.type) {
        case FrameType::top:
            if (!m_itemsKey)
                return false;
            m_items = found;
            m_records.clear();
            m_strayElement = false;
            m_recordFailure.clear();
            if (found != Found::list)
                return false;
            push(FrameType::items, nullptr);
            return true;
        case FrameType::items:
            if (found != Found::object) {
                m_strayElement = true;
                return false;
            }
            // Once the answer fails, records need no building; its shape is still checked.
            if (m_strayElement || !m_recordFailure.isEmpty())
                return false;
            push(FrameType::record, m_itemSpec);
            return true;
        case FrameType::record:
            return placeField(frame, found);
        case FrameType::recordList:
            return placeElement(frame, found);
        case FrameType::countList:
            ++frame.index;
            return false;
        }
        return false;
    }

    bool placeField(Frame &frame, Found found) {
        if (frame.field < 0)
            return false;
        const Field &field = frame.spec->fields[std::size_t(frame.field)];
        Slot &slot = frame.held[std::size_t(frame.field)];
        slot.failure.clear();
        if (found == Found::null) {
            slot.found = Found::absent;
            return false;
        }
        slot.found = found;
        if (!hasKind(found, field.kind))
            return false;
        switch (field.use) {
        case Use::verify:
            return false;
        case Use::keep:
            if (found == Found::text)
                slot.text = QString::fromUtf8(m_string->data(), qsizetype(m_string->size()));
            else if (found == Found::integer)
                slot.integer = m_integer;
            else
                slot.boolean = m_boolean;
            return false;
        case Use::count:
            push(FrameType::countList, nullptr);
            return true;
        case Use::record:
            slot.account = UserAccount{};
            push(FrameType::record, &specOf(field.nested));
            return true;
        case Use::records:
            slot.escorts.clear();
            push(FrameType::recordList, &specOf(field.nested));
            return true;
        }
        return false;
    }

    bool placeElement(Frame &list, Found found) {
        const qint64 index = list.index++;
        if (list.failed)
            return false;
        if (found == Found::object) {
            push(FrameType::record, list.spec);
            return true;
        }
        list.failed = true;
        Frame &owner = m_frames[m_depth - 2];
        Slot &slot = owner.held[std::size_t(owner.field)];
        slot.failure = keyPath(*owner.spec, owner.spec->fields[std::size_t(owner.field)].key) +
                       u'[' + QString::number(index) + QStringLiteral("]: expected object, got ") +
                       QString::fromUtf8(foundName(found));
        return false;
    }

    void finish() {
        Frame &frame = m_frames[--m_depth];
        switch (frame.type) {
        case FrameType::top:
        case FrameType::items:
        case FrameType::recordList:
            return;
        case FrameType::countList: {
            Frame &owner = m_frames[m_depth - 1];
            owner.held[std::size_t(owner.field)].integer = frame.index;
            return;
        }
        case FrameType::record:
            finishRecord(frame);
            return;
        }
    }

    // The first failure in the order fromJson checks the keys; empty when the record decodes.
    static QString failureOf(const Frame &frame) {
        const std::vector<Field> &fields = frame.spec->fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Slot &slot = frame.held[i];
            if (slot.found == Found::absent)
                continue;
            if (!hasKind(slot.found, fields[i].kind)) {
                return keyPath(*frame.spec, fields[i].key) + QStringLiteral(": expected ") +
                       QString::fromUtf8(kindName(fields[i].kind)) + QStringLiteral(", got ") +
                       QString::fromUtf8(foundName(slot.found));
            }
            if (!slot.failure.isEmpty())
                return slot.failure;
        }
        return {};
    }

    void finishRecord(Frame &frame) {
        const QString failure = failureOf(frame);
        Frame &parent = m_frames[m_depth - 1];
        if (parent.type == FrameType::items) {
            if (!failure.isEmpty())
                m_recordFailure = failure;
            else
                m_records.append(build(frame));
            return;
        }
        if (parent.type == FrameType::recordList) {
            Frame &owner = m_frames[m_depth - 2];
            Slot &slot = owner.held[std::size_t(owner.field)];
            if (!failure.isEmpty()) {
                parent.failed = true;
                slot.failure =
                    keyPath(*owner.spec, owner.spec->fields[std::size_t(owner.field)].key) + u'[' +
                    QString::number(parent.index - 1) + QStringLiteral("]: ") + failure;
            } else {
                slot.escorts.append(buildEscort(frame));
            }
            return;
        }
        // A nested object under a key: the account of a guest or the user of an account.
        Slot &slot = parent.held[std::size_t(parent.field)];
        if (!failure.isEmpty()) {
            slot.failure =
                keyPath(*parent.spec, parent.spec->fields[std::size_t(parent.field)].key) +
                QStringLiteral(": ") + failure;
        } else if (frame.spec->type == RecordType::account) {
            slot.account = buildAccount(frame);
        }
    }

    Record build(Frame &frame) {
        if constexpr (std::is_same_v<Record, Guest>)
            return buildGuest(frame);
        else
            return buildEvent(frame);
    }

    static Guest buildGuest(Frame &frame) {
        std::vector<Slot> &s = frame.held;
        Guest guest;
        guest.id = keptText(s[0]);
        guest.visitorCount = keptInteger(s[1]);
        guest.checkinCount = keptInteger(s[2]);
        if (s[3].found == Found::list)
            guest.escortPersons = std::move(s[3].escorts);
        if (s[4].found == Found::object)
            guest.userAccount = std::move(s[4].account);
        return guest;
    }

    static EscortInfo buildEscort(Frame &frame) {
        std::vector<Slot> &s = frame.held;
        EscortInfo escort;
        escort.number = keptInteger(s[0]);
        escort.firstName = keptText(s[1]);
        escort.lastName = keptText(s[2]);
        escort.checkedIn = keptBoolean(s[3]);
        escort.checkedOut = keptBoolean(s[4]);
        if (s[5].found == Found::list)
            escort.presentDateEntries = s[5].integer;
        return escort;
    }

    static UserAccount buildAccount(Frame &frame) {
        std::vector<Slot> &s = frame.held;
        UserAccount account;
        account.firstName = keptText(s[0]);
        account.lastName = keptText(s[1]);
        account.email = keptText(s[2]);
        return account;
    }

    static Event buildEvent(Frame &frame) {
        std::vector<Slot> &s = frame.held;
        Event event;
        event.id = keptText(s[0]);
        event.displayName = keptText(s[1]);
        event.status = keptText(s[2]);
        event.visibility = keptText(s[3]);
        event.useDate = keptBoolean(s[4]);
        event.endDate = keptInteger(s[5]);
        return event;
    }

    const RecordSpec *m_itemSpec;
    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    std::size_t m_skipDepth = 0;

    // The scalar being placed.
    bool m_boolean = false;
    qint64 m_integer = 0;
    const string_t *m_string = nullptr;

    bool m_rootObject = false;
    bool m_itemsKey = false;
    Found m_items = Found::absent;
    bool m_strayElement = false;
    QString m_recordFailure;
    QList<Record> m_records;
};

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

// A strict JSON reader (RFC 8259, as nlohmann's parser reads it) over the pieces of a body,
// driving a handler with nlohmann's SAX calls. Written for this one job, because the general
// parser spends most of a large answer's time copying each byte through its lexer: texts here are
// copied in runs, and only the bytes of the value at hand are kept. Containers are tracked on a
// stack of its own, so no depth of nesting recurses.
template <typename Handler> class JsonScanner {
public:
    JsonScanner(ListingFeed &feed, ListingEncoding encoding, Handler &handler)
        : m_feed(feed)
        , m_latin1(encoding == ListingEncoding::latin1)
        , m_handler(handler) {}

    enum class Outcome { parsed, notJson, numberTooLarge, notUtf8 };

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

    // The first byte of the next token; -1 at the end of the text, which a NUL byte outside a
    // text marks too, as for the general parser (whatever follows it is not read).
    int nextToken() {
        for (;;) {
            while (m_at != m_end) {
                const char c = *m_at++;
                if (c == '\0')
                    return -1;
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                    return static_cast<unsigned char>(c);
            }
            if (!fill())
                return -1;
        }
    }

    // The parser skips one byte order mark before the text, and the charset's decoder one more.
    void skipByteOrderMarks() {
        for (int marks = 0; marks < 2 && !m_latin1 && peek() == 0xEF; ++marks) {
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
        // Fractions, and whole numbers beyond 64 bits, are doubles; those a double cannot hold
        // fail the answer.
        static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        const double value = strtod_l(m_number.c_str(), nullptr, cLocale);
        if (!std::isfinite(value))
            throw Failed{Outcome::numberTooLarge};
        m_handler.number_float(value, m_emptyText);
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

template <typename Record>
QList<Record> decodeItems(ListingFeed &feed, ListingEncoding encoding,
                          const QString &notTextFailure, RecordType type) {
    ListingReader<Record> reader(type);
    JsonScanner<ListingReader<Record>> scanner(feed, encoding, reader);
    using Outcome = typename JsonScanner<ListingReader<Record>>::Outcome;
    switch (scanner.run()) {
    case Outcome::parsed:
        return reader.result();
    case Outcome::numberTooLarge:
        throw FormatFailure(QStringLiteral("The answer holds a number too large to be read"));
    case Outcome::notUtf8:
        throw FormatFailure(notTextFailure);
    case Outcome::notJson:
        break;
    }
    throw FormatFailure(QStringLiteral("The answer is not JSON"));
}

} // namespace

QByteArrayView WholeBody::next() {
    const QByteArrayView piece = m_body;
    m_body = {};
    return piece;
}

QList<Guest> decodeGuestItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure) {
    return decodeItems<Guest>(feed, encoding, notTextFailure, RecordType::guest);
}

QList<Event> decodeEventItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure) {
    return decodeItems<Event>(feed, encoding, notTextFailure, RecordType::event);
}

} // namespace tallivo
