/*
 * Turns parsed JSON into guests and events, and checks the outer shape of a listing answer before
 * its items are decoded. listingItems() supplies the array whose elements go one at a time to
 * guestFromJson() or eventFromJson(). Each of these reads its fields through a JsonReader and
 * calls verify() with the record's known keys before it returns.
 */
#include "record_reference.h"

#include "entities/escort_info.h"
#include "entities/failure.h"
#include "entities/record_keys.h"
#include "entities/user_account.h"
#include "services/service_request.h"
#include "json/json_reader.h"

namespace tallivo {

Guest guestFromJson(const Json &object) {
    const JsonReader reader(object, "Guest");
    Guest guest;
    guest.id = reader.text("id");
    guest.visitorCount = reader.integer("visitorCount");
    guest.checkinCount = reader.integer("checkinCount");
    guest.escortPersons = reader.records<EscortInfo>("escortPersons");
    guest.userAccount = reader.record<UserAccount>("userAccount");
    reader.verify(recordKeys::guest);
    return guest;
}

Event eventFromJson(const Json &object) {
    const JsonReader reader(object, "Event");
    Event event;
    event.id = reader.text("id");
    event.displayName = reader.text("displayName");
    event.status = reader.text("status");
    event.visibility = reader.text("visibility");
    event.useDate = reader.boolean("useDate");
    event.endDate = reader.integer("endDate");

    reader.verify(recordKeys::event);
    return event;
}

Json listingItems(const HttpResponse &response) {
    Json document = readJsonBody(response);
    if (!document.is_object()) {
        throw TypeError(QStringLiteral("The answer is not an object"));
    }
    const auto items = document.find("items");
    // The test against end() comes first, as a missing key leaves nothing to dereference. An empty
    // array passes and gives an empty listing.
    if (items == document.end() || !items->is_array()) {
        throw TypeError(QStringLiteral("items: not a list"));
    }
    // Checks all elements before any is decoded, so a list of two objects and a number is refused
    // as a whole.
    for (const Json &item : *items) {
        if (!item.is_object()) {
            throw TypeError(QStringLiteral("items: an element is not an object"));
        }
    }
    // The document is a local that ends here, so its array is moved out instead of copied.
    return std::move(*items);
}

} // namespace tallivo
