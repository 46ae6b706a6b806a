/*
 * Turns a parsed JSON object into a GuestInfo in two steps: values the struct keeps are read
 * first, then keys whose values reach no field are still checked for their kind.
 */
#include "guest_info.h"

#include "json/json_reader.h"

namespace tallivo {

qint64 GuestInfo::mainGuestPresentDatesCount() const {
    // A missing list and an empty one both give 0 here; look at mainGuestPresentDateEntries itself
    // where the difference matters.
    return mainGuestPresentDateEntries.value_or(0);
}

GuestInfo GuestInfo::fromJson(const Json &object) {
    const JsonReader reader(object, "GuestInfo");
    GuestInfo info;
    info.firstName = reader.text("firstName");
    info.lastName = reader.text("lastName");
    info.email = reader.text("email");
    info.internalNote = reader.text("internalNote");
    info.eventInternalNote = reader.text("eventInternalNote");
    info.visitorCount = reader.integer("visitorCount");
    info.checkinCount = reader.integer("checkinCount");
    info.checkoutCount = reader.integer("checkoutCount");
    info.mainGuestCheckedIn = reader.boolean("mainGuestCheckedIn");
    info.mainGuestCheckedOut = reader.boolean("mainGuestCheckedOut");
    // A list of three dates is stored as 3.
    info.mainGuestPresentDateEntries = reader.listSize("mainGuestPresentDates");
    info.escortPersons = reader.records<EscortInfo>("escortPersons");

    // calucatedLanguage is text here, although UserAccount takes the same key as an object.
    reader.verify(JsonKind::text, {"covidState", "calucatedLanguage", "status", "ticketId",
                                   "testStatus", "testInfo"});
    // Nothing here is stored, but a value of another kind under one of these keys still fails the
    // decoding.
    reader.verify(JsonKind::boolean,
                  {"canPrintLabels", "printLabelAfterCheckin", "canCustomizeDate", "disableCheckin",
                   "requireVisitorTest", "requireTestProcess"});
    // The two date keys are expected as whole numbers, not as text.
    reader.verify(JsonKind::integer,
                  {"mainGuestCheckinDate", "mainGuestCheckoutDate", "eventTotal", "eventFreeSlots",
                   "eventSumAppearedVisitor", "eventSumConfirmedVisitor",
                   "eventSumCheckedOutVisitor", "eventSumOpenVisitor"});
    reader.verify(JsonKind::list, {"additionalTicketIds"});
    // Checks the outer kind alone: what these objects contain is not looked at.
    reader.verify(JsonKind::object, {"ticketSelectedAmount", "mainTicket", "ticketOrder"});
    return info;
}

} // namespace tallivo
