/*
 * Lists the JSON keys of five records by the kind their values must have. Each record has one
 * array of KeyGroup, and each group points at a plain array of key names. JsonReader::verify walks
 * the groups in order, and the keys within a group in order, and throws TypeError at the first
 * present value of another kind; a missing key or a null passes. The position of a key therefore
 * decides which failure is described when several values are wrong.
 */
#pragma once

#include "json/json_reader.h"

#include <string_view>

namespace tallivo {

// The keys whose kinds a record checks without keeping their values, in the order it checks
// them. Decoding from a document and decoding from a stream read the same lists, so both refuse
// the same answers with the same descriptions.
namespace recordKeys {

// Keys are looked up by exact spelling, and one that is not found counts as absent, so a changed
// letter would switch its check off without any failure. A number does not stand in for text:
// "visitorPresetMax": 5 is refused with "expected text, got integer".
inline constexpr std::string_view guestTexts[] = {"created",
                                                  "lastModified",
                                                  "confirmedDOI",
                                                  "delegateEmail",
                                                  "emailNotifications",
                                                  "additionalEmailReceivers",
                                                  "forceConfirmedReason",
                                                  "forceConfirmedUser",
                                                  "skipWaitingList",
                                                  "status",
                                                  "declineType",
                                                  "eventType",
                                                  "testStatus",
                                                  "ticketOrder",
                                                  "visitorPresetMax",
                                                  "invitedMailingId",
                                                  "publicDeclined",
                                                  "internalNote"};
// Only true and false pass; 0, 1 and "true" are of other kinds.
inline constexpr std::string_view guestBooleans[] = {"confirmed",
                                                     "vip",
                                                     "forceConfirmed",
                                                     "disableDoi",
                                                     "invited",
                                                     "trackingInvitationLink",
                                                     "trackingInvitationMailOpened",
                                                     "visitorPreset"};
// The dates here are whole numbers, unlike created and lastModified above, which are text. 1.0 or
// 1e3 is refused, because a fraction or an exponent makes the value a floating-point number.
inline constexpr std::string_view guestIntegers[] = {
    "checkoutCount",          "originalCheckinCount", "originalCheckoutCount", "invitationDate",
    "invitationMailSentDate", "registerDate",         "confirmDate",           "declineDate",
    "visitorPresetUsed"};
// Texts come first, so an answer with both a wrong vip and a wrong status is refused for status.
// The spans only refer to the arrays, which live as long as the program.
inline constexpr KeyGroup guest[] = {{JsonKind::text, guestTexts},
                                     {JsonKind::boolean, guestBooleans},
                                     {JsonKind::integer, guestIntegers}};

inline constexpr std::string_view escortTexts[] = {
    "ticketId",   "eventChairId", "connectedSeat", "preSelectedTicketId",
    "position",   "phoneNumber",  "company",       "salutation",
    "title",      "email",        "birthday",      "gender",
    "covidState", "address",      "web",           "info",
    "chairInfo",  "testStatus"};
inline constexpr std::string_view escortBooleans[] = {"hasChanges", "visible"};
inline constexpr std::string_view escortIntegers[] = {"checkinDate", "checkoutDate"};
// Only the list itself is checked: its elements may have any kind, and [] passes.
inline constexpr std::string_view escortLists[] = {
    "additionalTickets", "preSelectedAdditionalTicketIds", "selectedTimeslotIds", "latestTest"};
// The members of these objects are not looked at, so {} passes.
inline constexpr std::string_view escortObjects[] = {"selectedAmount", "mainTicket"};
// "testInfo" and "additionalTests" may hold any value.
inline constexpr KeyGroup escort[] = {{JsonKind::text, escortTexts},
                                      {JsonKind::boolean, escortBooleans},
                                      {JsonKind::integer, escortIntegers},
                                      {JsonKind::list, escortLists},
                                      {JsonKind::object, escortObjects}};

// firstName, lastName and email are not listed because UserAccount::fromJson keeps them and checks
// their kinds while reading; user is checked there as a record of its own.
inline constexpr std::string_view accountTexts[] = {"id",      "image",      "emailInfoErrorText",
                                                    "company", "userStatus", "covidState"};
// An object here, although GuestInfo takes the same key as text.
inline constexpr std::string_view accountObjects[] = {"calucatedLanguage"};
inline constexpr KeyGroup account[] = {{JsonKind::text, accountTexts},
                                       {JsonKind::object, accountObjects}};

// email is listed here, unlike in accountTexts, since User::fromJson keeps no value.
inline constexpr std::string_view userTexts[] = {"id",    "created",    "lastModified",
                                                 "email", "userStatus", "language"};
inline constexpr std::string_view userBooleans[] = {"isAccount", "tfaEnabled"};
inline constexpr KeyGroup user[] = {{JsonKind::text, userTexts}, {JsonKind::boolean, userBooleans}};

inline constexpr std::string_view eventTexts[] = {"internalName", "sortOrder", "eventType"};
inline constexpr std::string_view eventBooleans[] = {"isPayedEvent", "useLocation"};
// A value above 9223372036854775807 is refused too, as it does not fit a qint64.
inline constexpr std::string_view eventIntegers[] = {"maxVisitor", "startDate", "registrationUntil",
                                                     "registrationFrom", "deletetionDate"};
inline constexpr std::string_view eventObjects[] = {"statistic"};
// "address", "image" and "seatingplan" may hold any value.
inline constexpr KeyGroup event[] = {{JsonKind::text, eventTexts},
                                     {JsonKind::boolean, eventBooleans},
                                     {JsonKind::integer, eventIntegers},
                                     {JsonKind::object, eventObjects}};

} // namespace recordKeys

} // namespace tallivo
