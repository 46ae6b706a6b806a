/*
 * Decodes a listing answer as a stream of parser events, with a stack of frames for the open
 * containers that matter. A value passes through place() into a slot of the record being read.
 * When that record's object ends, finishRecord() compares the slots with the record's spec and
 * either builds the record or hands the failure to its owner. The scanner has to run to its end
 * first; result() then returns the records or throws the failure that was kept.
 */
#include "entities/listing_decoder.h"

#include "entities/failure.h"
#include "entities/listing_schema.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_scanner.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tallivo {

namespace {

using namespace listing;

// Supplies the words after "got" in a failure. A null is named for list elements alone, because
// placeField turns a null field into absent, and failureOf passes over absent slots.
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
    case Found::beyondDouble:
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

// The kinds wideInteger, fraction and beyondDouble satisfy nothing but JsonKind::any, so 1.0 under
// an integer key is refused although its value is whole.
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

// The top frame is the answer object and items its list; record is an object read by a spec,
// recordList a list of such objects, and countList a list of which the length alone is kept.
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

// Gives paths such as Guest.escortPersons, the form in which failures name a key.
QString keyPath(const RecordSpec &spec, std::string_view key) {
    return QString::fromUtf8(spec.name) + u'.' +
           QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// The SAX handler. It never throws for a wrong kind: a failure found early is kept until the
// scanner has read the whole text, because a text that turns out not to be JSON fails as such, and
// a later repetition of `items` replaces the list that failed.
template <typename Record> class ListingReader : public JsonSaxTypes {
public:
    explicit ListingReader(RecordType itemType)
        : m_itemSpec(&specOf(itemType)) {
        // All frames are made here and the vector is not resized later, so Frame references stay
        // valid across push(), and slots keep their storage from one record to the next.
        m_frames.resize(maxFrames);
    }

    bool null() { return scalar(Found::null); }
    bool boolean(bool value) {
        // The value is put aside before scalar() runs, because place() is told the kind alone and
        // placeField fetches the value from here if the field keeps it.
        m_boolean = value;
        return scalar(Found::boolean);
    }
    bool number_integer(number_integer_t value) {
        m_integer = value;
        return scalar(Found::integer);
    }
    bool number_unsigned(number_unsigned_t value) {
        // The largest value that fits is 9223372036854775807; one more becomes wideInteger, where
        // a cast would turn it negative.
        if (value > number_unsigned_t(std::numeric_limits<qint64>::max()))
            return scalar(Found::wideInteger);
        m_integer = qint64(value);
        return scalar(Found::integer);
    }
    bool number_float(number_float_t value, const string_t &) {
        // A value that is not finite stands for a number outside a double's range, such as 1e400.
        // It is told apart because failureOf reports it differently where the record keeps the
        // value.
        return scalar(std::isfinite(value) ? Found::fraction : Found::beyondDouble);
    }
    bool string(string_t &value) {
        // Holds the address, not a copy: placeField must convert the text before this callback
        // returns.
        m_string = &value;
        return scalar(Found::text);
    }
    bool binary(binary_t &) { return scalar(Found::object); } // JSON text has none
    bool start_object(std::size_t) { return open(Found::object); }
    bool start_array(std::size_t) { return open(Found::list); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &key) {
        // Keys inside a skipped container must not change the pending key of the frame around it.
        if (m_skipDepth > 0)
            return true;
        // With nothing being skipped, a key belongs either to the top object or to a record, so
        // spec is set in the second branch.
        Frame &frame = m_frames[m_depth - 1];
        if (frame.type == FrameType::top) {
            m_itemsKey = key == "items";
        } else {
            // Stays -1 for an unknown key, so that its value cannot land in the slot of the key
            // before it.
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
        // The order of these checks decides what is reported: a number among the items wins over a
        // guest that failed before it.
        if (!m_rootObject)
            throw TypeError(QStringLiteral("The answer is not an object"));
        // Also reached when the key is missing or null, as m_items is then absent or null.
        if (m_items != Found::list)
            throw TypeError(QStringLiteral("items: not a list"));
        if (m_strayElement)
            throw TypeError(QStringLiteral("items: an element is not an object"));
        if (m_recordFailure.tooLarge)
            throw numberTooLargeFailure();
        if (m_recordFailure.failed())
            throw TypeError(m_recordFailure.description);
        // Moves the list out, so call result() once, after the scanner has finished.
        return std::move(m_records);
    }

private:
    bool scalar(Found found) {
        if (m_skipDepth == 0)
            place(found);
        return true;
    }

    // Inside a skipped container further ones are counted without a look at the frames. For an
    // unknown key holding {"a": [1]}, m_skipDepth goes 1, 2, 1, 0.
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
        // Skipped containers lie inside the last frame, so with the counter at 0 the container
        // that ends is that frame's own.
        finish();
        return true;
    }

    Frame &push(FrameType type, const RecordSpec *spec) {
        // The specs bound the depth, not the input, since nesting they do not name is skipped.
        // Raise maxFrames when a spec adds a level to the longest chain.
        Q_ASSERT(m_depth < maxFrames);
        Frame &frame = m_frames[m_depth++];
        // The frame still holds what an earlier container at this depth left, so each of these
        // members has to be set again.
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
            // Marking the slots absent is enough of a reset: their other members are read only
            // after placeField has set found again, and it clears old failures, accounts and
            // escorts itself.
            for (std::size_t i = 0; i < fields; ++i)
                frame.held[i].found = Found::absent;
        }
        return frame;
    }

    // Takes a value at the current place; returns whether a container was entered (otherwise it
    // is skipped).
    bool place(Found found) {
        if (m_depth == 0) {
            // A list or scalar at the root leaves m_rootObject false, which result() reports.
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
            // Each items value starts afresh: with a list of two guests and then a second items
            // key holding [], the result is empty, and a failure of the first list is forgotten.
            m_items = found;
            m_records.clear();
            m_strayElement = false;
            m_recordFailure = {};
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
            if (m_strayElement || m_recordFailure.failed())
                return false;
            push(FrameType::record, m_itemSpec);
            return true;
        case FrameType::record:
            return placeField(frame, found);
        case FrameType::recordList:
            return placeElement(frame, found);
        case FrameType::countList:
            // Elements count whatever their kind: [1, null, {}] gives 3. Returning false makes
            // open() skip the containers among them.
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
        // A repeated key reuses the slot, so the failure of its earlier value must not outlive
        // that value.
        slot.failure = {};
        // Null counts as missing, even after a value: "id": "a" followed by "id": null leaves the
        // guest without an id.
        if (found == Found::null) {
            slot.found = Found::absent;
            return false;
        }
        slot.found = found;
        // A wrong kind stays in slot.found until the record ends, because the failure to report is
        // the first in spec order, not in the order of the text.
        if (!hasKind(found, field.kind))
            return false;
        switch (field.use) {
        case Use::verify:
            return false;
        case Use::keep:
            // The kind already matches, and the specs give Use::keep to text, integer and boolean
            // fields alone, so the last branch is a boolean.
            if (found == Found::text)
                slot.text = fromJsonString(*m_string);
            else if (found == Found::integer)
                slot.integer = m_integer;
            else
                slot.boolean = m_boolean;
            return false;
        case Use::count:
            push(FrameType::countList, nullptr);
            return true;
        case Use::record:
            // The slot may hold the account of an earlier guest or of a repeated key.
            slot.account = UserAccount{};
            push(FrameType::record, &specOf(field.nested));
            return true;
        case Use::records:
            // finishRecord appends to this list, so escorts left from an earlier value would
            // otherwise join the new ones.
            slot.escorts.clear();
            push(FrameType::recordList, &specOf(field.nested));
            return true;
        }
        return false;
    }

    bool placeElement(Frame &list, Found found) {
        // Advanced for each element, failed or not, so that an index in a failure is the position
        // in the list, counted from 0.
        const qint64 index = list.index++;
        if (list.failed)
            return false;
        if (found == Found::object) {
            push(FrameType::record, list.spec);
            return true;
        }
        list.failed = true;
        // The list's own frame is at m_depth - 1, so the record that owns it is one below, with
        // field still at the list's key.
        Frame &owner = m_frames[m_depth - 2];
        Slot &slot = owner.held[std::size_t(owner.field)];
        // Reads, for a text as third element, "Guest.escortPersons[2]: expected object, got text".
        slot.failure.description =
            keyPath(*owner.spec, owner.spec->fields[std::size_t(owner.field)].key) + u'[' +
            QString::number(index) + QStringLiteral("]: expected object, got ") +
            QString::fromUtf8(foundName(found));
        return false;
    }

    void finish() {
        // Popping lowers the depth but leaves the frame's content, so the reference stays usable
        // until the next push() at this depth.
        Frame &frame = m_frames[--m_depth];
        switch (frame.type) {
        case FrameType::top:
        case FrameType::items:
        case FrameType::recordList:
            // Nothing is left to hand over: the records and escorts were appended as their objects
            // ended.
            return;
        case FrameType::countList: {
            // After the pop the last open frame is the record that holds the list.
            Frame &owner = m_frames[m_depth - 1];
            owner.held[std::size_t(owner.field)].integer = frame.index;
            return;
        }
        case FrameType::record:
            finishRecord(frame);
            return;
        }
    }

    // The first failure in the order fromJson checks the keys; none when the record decodes.
    static RecordFailure failureOf(const Frame &frame) {
        const std::vector<Field> &fields = frame.spec->fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Slot &slot = frame.held[i];
            if (slot.found == Found::absent)
                continue;
            // Comes before the kind check, which would call the number a wrong kind. Under a key
            // that is merely verified, the number is judged by hasKind like other values.
            if (slot.found == Found::beyondDouble && fields[i].kept())
                return {{}, true};
            if (!hasKind(slot.found, fields[i].kind)) {
                return {keyPath(*frame.spec, fields[i].key) + QStringLiteral(": expected ") +
                        QString::fromUtf8(kindName(fields[i].kind)) + QStringLiteral(", got ") +
                        QString::fromUtf8(foundName(slot.found))};
            }
            // The value had the right kind but its content failed; it is reported at its key's
            // turn, after failures of fields earlier in the spec.
            if (slot.failure.failed())
                return slot.failure;
        }
        return {};
    }

    // A nested record's failure as its owner reports it: a type error under the owner's key.
    static RecordFailure nestedFailure(const Frame &owner, RecordFailure failure,
                                       std::optional<qint64> index = std::nullopt) {
        // A number too large carries no path and passes through each owner unchanged, up to
        // result().
        if (failure.tooLarge)
            return failure;
        // A failure at EscortInfo.number in the second escort is reported under
        // Guest.escortPersons[1], with its own path following the colon.
        QString path = keyPath(*owner.spec, owner.spec->fields[std::size_t(owner.field)].key);
        if (index)
            path += u'[' + QString::number(*index) + u']';
        return {path + QStringLiteral(": ") + failure.description};
    }

    void finishRecord(Frame &frame) {
        RecordFailure failure = failureOf(frame);
        Frame &parent = m_frames[m_depth - 1];
        if (parent.type == FrameType::items) {
            // place() opens no further record once this is set, so the first failing item is the
            // one reported.
            if (failure.failed())
                m_recordFailure = std::move(failure);
            else
                m_records.append(build(frame));
            return;
        }
        if (parent.type == FrameType::recordList) {
            Frame &owner = m_frames[m_depth - 2];
            Slot &slot = owner.held[std::size_t(owner.field)];
            if (failure.failed()) {
                parent.failed = true;
                // The index was advanced when the element began, hence the minus 1: the first
                // escort has index 1 by now and is reported as [0].
                slot.failure = nestedFailure(owner, std::move(failure), parent.index - 1);
            } else {
                slot.escorts.append(buildEscort(frame.held));
            }
            return;
        }
        // A nested object under a key: the account of a guest or the user of an account.
        Slot &slot = parent.held[std::size_t(parent.field)];
        // A user that decodes leaves nothing behind; its failure goes to the account's slot, and
        // from there to the guest's when the account ends.
        if (failure.failed())
            slot.failure = nestedFailure(parent, std::move(failure));
        else if (frame.spec->type == RecordType::account)
            slot.account = buildAccount(frame.held);
    }

    Record build(Frame &frame) {
        // The builders read slots by position, so Record has to match the item type given to the
        // constructor.
        if constexpr (std::is_same_v<Record, Guest>)
            return buildGuest(frame.held);
        else
            return buildEvent(frame.held);
    }

    const RecordSpec *m_itemSpec;
    std::vector<Frame> m_frames;
    // Open frames are m_frames[0] to m_frames[m_depth - 1]; those above hold leftovers.
    std::size_t m_depth = 0;
    // Counts the open containers being skipped inside the last frame; frames are pushed and popped
    // only while it is 0.
    std::size_t m_skipDepth = 0;

    // The scalar being placed.
    bool m_boolean = false;
    qint64 m_integer = 0;
    const string_t *m_string = nullptr;

    bool m_rootObject = false;
    bool m_itemsKey = false;
    Found m_items = Found::absent;
    bool m_strayElement = false;
    RecordFailure m_recordFailure;
    QList<Record> m_records;
};

template <typename Record>
QList<Record> decodeItems(ListingFeed &feed, ListingEncoding encoding,
                          const QString &notTextFailure, RecordType type) {
    ListingReader<Record> reader(type);
    // Two marks: one the body's charset decoder drops, one the document's parser skips.
    JsonScanner<ListingReader<Record>> scanner(feed, encoding, reader, 2);
    using Outcome = typename JsonScanner<ListingReader<Record>>::Outcome;
    switch (scanner.run()) {
    case Outcome::parsed:
        // A failure kept in the reader surfaces here alone, so one in a text that breaks off later
        // gives way to the failures below.
        return reader.result();
    case Outcome::notUtf8:
        throw FormatFailure(notTextFailure);
    case Outcome::notJson:
        break;
    }
    throw FormatFailure(QStringLiteral("The answer is not JSON"));
}

} // namespace

QList<Guest> decodeGuestItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure) {
    return decodeItems<Guest>(feed, encoding, notTextFailure, RecordType::guest);
}

QList<Event> decodeEventItems(ListingFeed &feed, ListingEncoding encoding,
                              const QString &notTextFailure) {
    return decodeItems<Event>(feed, encoding, notTextFailure, RecordType::event);
}

} // namespace tallivo
