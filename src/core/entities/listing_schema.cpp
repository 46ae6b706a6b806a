/*
 * Holds the tables that tell the listing decoder which keys to read, and the builders that turn
 * the slots of a finished record into its struct. The two are tied by position: a builder takes
 * slot n for field n of its spec. A kept field that is added or moved in specOf therefore needs
 * the same change in the builder, and the kept fields it reads stand before the verified ones.
 */
#include "entities/listing_schema.h"

#include "entities/record_keys.h"

#include <array>
#include <optional>
#include <span>

namespace tallivo::listing {

namespace {

// Appends one field per key of the groups, checked for kind alone, behind the given fields; those
// in after are checked last. The keys are views, so the text behind them must outlive the specs.
std::vector<Field> withVerified(std::vector<Field> fields, std::span<const KeyGroup> groups,
                                std::vector<Field> after = {}) {
    for (const KeyGroup &group : groups) {
        for (std::string_view key : group.keys)
            fields.push_back({key, group.kind});
    }
    fields.insert(fields.end(), after.begin(), after.end());
    return fields;
}

std::optional<QString> keptText(Slot &slot) {
    // The slot is reused between records, so its text may be a leftover unless found says
    // otherwise.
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

} // namespace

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
    // The enum value is the index, so the entries must stand in the order of RecordType: account
    // is 2 and takes the third entry.
    return specs[std::size_t(type)];
}

Guest buildGuest(std::vector<Slot> &s) {
    Guest guest;
    guest.id = keptText(s[0]);
    guest.visitorCount = keptInteger(s[1]);
    guest.checkinCount = keptInteger(s[2]);
    // An empty list is still Found::list and gives an empty QList, while a missing or null key
    // leaves the member without a value.
    if (s[3].found == Found::list)
        guest.escortPersons = std::move(s[3].escorts);
    if (s[4].found == Found::object)
        guest.userAccount = std::move(s[4].account);
    return guest;
}

EscortInfo buildEscort(std::vector<Slot> &s) {
    EscortInfo escort;
    escort.number = keptInteger(s[0]);
    escort.firstName = keptText(s[1]);
    escort.lastName = keptText(s[2]);
    escort.checkedIn = keptBoolean(s[3]);
    escort.checkedOut = keptBoolean(s[4]);
    // For a counted list the slot's integer is the number of elements, so two dates give 2.
    if (s[5].found == Found::list)
        escort.presentDateEntries = s[5].integer;
    return escort;
}

UserAccount buildAccount(std::vector<Slot> &s) {
    UserAccount account;
    account.firstName = keptText(s[0]);
    account.lastName = keptText(s[1]);
    account.email = keptText(s[2]);
    // The spec's user field has no counterpart here: it is decoded for its failures and then
    // dropped.
    return account;
}

Event buildEvent(std::vector<Slot> &s) {
    Event event;
    event.id = keptText(s[0]);
    event.displayName = keptText(s[1]);
    event.status = keptText(s[2]);
    event.visibility = keptText(s[3]);
    event.useDate = keptBoolean(s[4]);
    // Slots from index 6 on belong to keys that were checked for kind alone and are not read.
    event.endDate = keptInteger(s[5]);
    return event;
}

} // namespace tallivo::listing
