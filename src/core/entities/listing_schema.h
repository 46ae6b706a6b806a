#pragma once

// The records of a listing answer as the listing decoder reads them: which keys each record
// reads, of which kind, what becomes of each value, and how a record is built from the values
// found. A field of Guest, EscortInfo, UserAccount or Event that a listing carries is added here.
// Internal to the core.

#include "entities/escort_info.h"
#include "entities/event.h"
#include "entities/guest.h"
#include "entities/user_account.h"
#include "json/json_reader.h"

#include <QList>
#include <QString>

#include <string_view>
#include <vector>

namespace tallivo::listing {

// The kind of a value as the parser reports it. Names match those of a document's values.
enum class Found : quint8 {
    absent, // missing or null
    null,
    text,
    boolean,
    integer,
    wideInteger,  // whole, but beyond qint64
    fraction,     // written with a fraction or an exponent, or beyond the 64-bit range
    beyondDouble, // a number beyond a double's range
    list,
    object,
};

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

    // Whether the record keeps what the value holds; a user is decoded only to be verified.
    bool kept() const {
        return use != Use::verify && !(use == Use::record && nested == RecordType::user);
    }
};

struct RecordSpec {
    RecordType type;
    const char *name;
    std::vector<Field> fields; // in the order fromJson checks them: its first failure is reported
};

// Each record's spec, made on first use.
const RecordSpec &specOf(RecordType type);

// Why a record cannot be made: a type error's description, or a number too large to be read
// where the record keeps the value (the answer's failure then, as the document's decoding says).
struct RecordFailure {
    QString description; // empty when there is none
    bool tooLarge = false;

    bool failed() const { return tooLarge || !description.isEmpty(); }
};

// The last value seen under one known key of the object being read.
struct Slot {
    Found found = Found::absent;
    bool boolean = false;
    qint64 integer = 0; // the value, or the number of elements counted
    QString text;
    RecordFailure failure; // a nested record's, its description with this key's path
    QList<EscortInfo> escorts;
    UserAccount account;
};

// A record from the values found under its spec's fields, held in the same order; kept texts and
// nested records are moved out.
Guest buildGuest(std::vector<Slot> &held);
EscortInfo buildEscort(std::vector<Slot> &held);
UserAccount buildAccount(std::vector<Slot> &held);
Event buildEvent(std::vector<Slot> &held);

} // namespace tallivo::listing
