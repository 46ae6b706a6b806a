#include "event.h"

#include "json_reader.h"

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

    reader.verify(JsonKind::text, {"internalName", "sortOrder", "eventType"});
    reader.verify(JsonKind::boolean, {"isPayedEvent", "useLocation"});
    reader.verify(JsonKind::integer, {"maxVisitor", "startDate", "registrationUntil",
                                      "registrationFrom", "deletetionDate"});
    reader.verify(JsonKind::object, {"statistic"});
    reader.verify(JsonKind::any, {"address", "image", "seatingplan"});
    return event;
}

} // namespace tallivo
