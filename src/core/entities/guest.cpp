/*
 * Builds a Guest from a parsed JSON object; the kept keys are read before recordKeys::guest is
 * verified, an order listing_schema repeats so that both decoders report the same first failure.
 */
#include "guest.h"

#include "record_keys.h"
#include "json/json_reader.h"

namespace tallivo {

Guest Guest::fromJson(const Json &object) {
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

} // namespace tallivo
