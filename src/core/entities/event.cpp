/*
 * Reads one event from a JSON object, field by field into optionals, and runs the reader's check
 * against the event keys before returning the record.
 */
#include "event.h"

#include "record_keys.h"
#include "json/json_reader.h"

namespace tallivo {

Event Event::fromJson(const Json &object) {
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

} // namespace tallivo
