#include "guest.h"

#include "json_reader.h"

namespace tallivo {

Guest Guest::fromJson(const Json &object) {
    const JsonReader reader(object, "Guest");
    Guest guest;
    guest.id = reader.text("id");
    guest.visitorCount = reader.integer("visitorCount");
    guest.checkinCount = reader.integer("checkinCount");
    guest.escortPersons = reader.records<EscortInfo>("escortPersons");
    guest.userAccount = reader.record<UserAccount>("userAccount");

    reader.verify(JsonKind::text,
                  {"created", "lastModified", "confirmedDOI", "delegateEmail", "emailNotifications",
                   "additionalEmailReceivers", "forceConfirmedReason", "forceConfirmedUser",
                   "skipWaitingList", "status", "declineType", "eventType", "testStatus",
                   "ticketOrder", "visitorPresetMax", "invitedMailingId", "publicDeclined",
                   "internalNote"});
    reader.verify(JsonKind::boolean,
                  {"confirmed", "vip", "forceConfirmed", "disableDoi", "invited",
                   "trackingInvitationLink", "trackingInvitationMailOpened", "visitorPreset"});
    reader.verify(JsonKind::integer,
                  {"checkoutCount", "originalCheckinCount", "originalCheckoutCount",
                   "invitationDate", "invitationMailSentDate", "registerDate", "confirmDate",
                   "declineDate", "visitorPresetUsed"});
    return guest;
}

} // namespace tallivo
