#include "escort_info.h"

#include "json_reader.h"

namespace tallivo {

bool EscortInfo::isCheckedIn() const {
    return checkedIn == true && checkedOut != true;
}

qint64 EscortInfo::presentDatesCount() const {
    return presentDateEntries.value_or(0);
}

EscortInfo EscortInfo::fromJson(const Json &object) {
    const JsonReader reader(object, "EscortInfo");
    EscortInfo escort;
    escort.number = reader.integer("number");
    escort.firstName = reader.text("firstName");
    escort.lastName = reader.text("lastName");
    escort.checkedIn = reader.boolean("checkedIn");
    escort.checkedOut = reader.boolean("checkedOut");
    escort.presentDateEntries = reader.listSize("presentDates");

    reader.verify(JsonKind::text,
                  {"ticketId", "eventChairId", "connectedSeat", "preSelectedTicketId", "position",
                   "phoneNumber", "company", "salutation", "title", "email", "birthday", "gender",
                   "covidState", "address", "web", "info", "chairInfo", "testStatus"});
    reader.verify(JsonKind::boolean, {"hasChanges", "visible"});
    reader.verify(JsonKind::integer, {"checkinDate", "checkoutDate"});
    reader.verify(JsonKind::list, {"additionalTickets", "preSelectedAdditionalTicketIds",
                                   "selectedTimeslotIds", "latestTest"});
    reader.verify(JsonKind::object, {"selectedAmount", "mainTicket"});
    reader.verify(JsonKind::any, {"testInfo", "additionalTests"});
    return escort;
}

} // namespace tallivo
