/*
 * Writes a reproducible guest-list answer for the decoding benchmarks, runs the bare parser over
 * such bytes, and works out the heap that decoded records need. The answer is built guest by guest
 * from one seeded random generator that is passed down to the escorts, so the order of the draws
 * is part of the result. The heap figure does not ask the allocator: it adds up block sizes from
 * the capacities of the lists and texts.
 */
#include "guest_answers.h"

#include <algorithm>
#include <random>
#include <string>

namespace tallivo::bench::decoding {

namespace {

// Draws from the generator shared by the whole answer, so one draw more or less here changes
// everything after it. The draws inside the braces run from left to right, which the language
// guarantees for such lists.
Json escortPerson(int number, std::mt19937 &random) {
    Json presentDates = Json::array();
    // Gives 0 to 2 attendances, counted down: with 2 the check-in times are 1714557720000 and then
    // 1714557660000.
    for (unsigned i = random() % 3; i > 0; --i)
        presentDates.push_back(
            {{"checkinDate", 1714557600000 + i * 60000}, {"checkoutDate", nullptr}});
    return {
        {"number", number},
        {"firstName", "Begleitung " + std::to_string(number)},
        {"lastName", "Mustermann"},
        {"checkedIn", random() % 2 == 0},
        {"checkedOut", false},
        {"presentDates", presentDates},
        {"ticketId", "t-" + std::to_string(random())},
        {"eventChairId", nullptr},
        {"connectedSeat", nullptr},
        {"preSelectedTicketId", nullptr},
        {"position", ""},
        {"phoneNumber", "+49 30 1234567"},
        {"company", "Beispiel GmbH"},
        {"salutation", "Frau"},
        {"title", ""},
        {"email", "begleitung@example.org"},
        {"birthday", nullptr},
        {"gender", "FEMALE"},
        {"covidState", "NONE"},
        {"address", nullptr},
        {"web", nullptr},
        {"info", ""},
        {"chairInfo", nullptr},
        {"testStatus", "NONE"},
        {"hasChanges", false},
        {"visible", true},
        {"checkinDate", 1714557600000},
        {"checkoutDate", nullptr},
        {"additionalTickets", Json::array()},
        {"preSelectedAdditionalTicketIds", Json::array()},
        {"selectedTimeslotIds", {"slot-1", "slot-2"}},
        {"latestTest", nullptr},
        {"selectedAmount", {{"t-1", 1}}},
        {"mainTicket", {{"id", "t-1"}, {"name", "Standard"}, {"price", 0}}},
        {"testInfo", nullptr},
        {"additionalTests", Json::array()},
    };
}

Json guest(int index, std::mt19937 &random) {
    const std::string id = "5f0c" + std::to_string(100000 + index);
    Json escorts = Json::array();
    // Gives 0 to 3 escorts. With 2 of them visitorCount is 3 and checkinCount lies between 0 and
    // 3, so no more people are checked in than were registered.
    const int escortCount = int(random() % 4);
    for (int i = 0; i < escortCount; ++i)
        escorts.push_back(escortPerson(i + 1, random));
    return {
        {"id", id},
        {"visitorCount", escortCount + 1},
        {"checkinCount", int(random() % (escortCount + 2))},
        {"checkoutCount", 0},
        {"originalCheckinCount", 0},
        {"originalCheckoutCount", 0},
        {"created", "2026-03-01T10:15:00.000Z"},
        {"lastModified", "2026-04-11T08:00:00.000Z"},
        {"confirmedDOI", "2026-03-01T10:20:00.000Z"},
        {"delegateEmail", nullptr},
        {"emailNotifications", "ALL"},
        {"additionalEmailReceivers", ""},
        {"forceConfirmedReason", nullptr},
        {"forceConfirmedUser", nullptr},
        {"skipWaitingList", "false"},
        {"status", "CONFIRMED"},
        {"declineType", nullptr},
        {"eventType", "EVENT"},
        {"testStatus", "NONE"},
        {"ticketOrder", "order-" + id},
        {"visitorPresetMax", "4"},
        {"invitedMailingId", nullptr},
        {"publicDeclined", nullptr},
        {"internalNote", index % 10 == 0 ? Json("Bitte am Empfang abholen") : Json(nullptr)},
        {"confirmed", true},
        {"vip", index % 50 == 0},
        {"forceConfirmed", false},
        {"disableDoi", false},
        {"invited", index % 3 == 0},
        {"trackingInvitationLink", false},
        {"trackingInvitationMailOpened", false},
        {"visitorPreset", false},
        {"invitationDate", 1709287200000},
        {"invitationMailSentDate", 1709287260000},
        {"registerDate", 1709288100000 + index},
        {"confirmDate", 1709288400000},
        {"declineDate", nullptr},
        {"visitorPresetUsed", 0},
        {"escortPersons", escorts},
        {"userAccount",
         {
             {"id", "ua-" + id},
             {"firstName", "Gast"},
             {"lastName", "Nummer " + std::to_string(index)},
             {"email", "gast" + std::to_string(index) + "@example.org"},
             {"image", nullptr},
             {"emailInfoErrorText", nullptr},
             {"company", "Beispiel AG"},
             {"userStatus", "ACTIVE"},
             {"covidState", "NONE"},
             {"calucatedLanguage", {{"code", "de"}, {"name", "Deutsch"}}},
             {"user",
              {{"id", "u-" + id},
               {"created", "2026-03-01T10:15:00.000Z"},
               {"lastModified", "2026-03-01T10:15:00.000Z"},
               {"email", "gast" + std::to_string(index) + "@example.org"},
               {"userStatus", "ACTIVE"},
               {"language", "de"},
               {"isAccount", false},
               {"tfaEnabled", false}}},
         }},
        {"customFields", {{"Firma", "Beispiel AG"}, {"Menü", "vegetarisch"}}},
    };
}

// glibc's block for a request: 8 bytes of header, 16-byte steps, 32 bytes at least.
qint64 mallocBlock(qint64 bytes) {
    // A request of 24 bytes gives (24 + 23) / 16 = 2 steps, a block of 32; one of 25 bytes gives 3
    // steps, a block of 48.
    return std::max<qint64>(32, (bytes + 8 + 15) / 16 * 16);
}

// An absent or null text has no block and counts 0. A capacity of 4 asks for 16 + 5 * 2 = 26 bytes
// and so takes a block of 48.
qint64 textBytes(const std::optional<QString> &text) {
    // A text's block holds its header and its capacity in UTF-16 with the terminator.
    if (!text || text->isNull())
        return 0;
    return mallocBlock(16 + (text->capacity() + 1) * 2);
}

} // namespace

QByteArray syntheticGuestAnswer(int count) {
    // The fixed seed makes the bytes repeatable. As the guests are drawn one after another, a
    // smaller answer holds the same guests as the start of a larger one.
    std::mt19937 random(20260501);
    QByteArray body = "{\"items\":[";
    for (int i = 0; i < count; ++i) {
        // The comma goes before each guest but the first, so a count of 0 still gives valid JSON
        // with an empty list.
        if (i > 0)
            body += ',';
        body += QByteArray::fromStdString(guest(i, random).dump());
    }
    return body + "]}";
}

// The handlers of NullSax return true, which tells the parser to go on; only parse_error returns
// false. The pass therefore runs to the end of the bytes or to the first error.
bool parseOnly(const QByteArray &body) {
    NullSax sax;
    return Json::sax_parse(body.constData(), body.constData() + body.size(), &sax);
}

qint64 recordHeapBytes(const QList<Guest> &guests) {
    // Uses the capacity, not the size, because spare room in the array takes heap as well. Members
    // stored inside a Guest are covered by its sizeof; what follows adds only the blocks they
    // point to. A further text or list in the records counts only once it is added here.
    qint64 bytes = mallocBlock(16 + guests.capacity() * qint64(sizeof(Guest)));
    for (const Guest &guest : guests) {
        bytes += textBytes(guest.id);
        if (guest.escortPersons) {
            const QList<EscortInfo> &escorts = *guest.escortPersons;
            // A list without capacity has no array, whereas mallocBlock would return at least 32
            // bytes for it.
            if (escorts.capacity() > 0)
                bytes += mallocBlock(16 + escorts.capacity() * qint64(sizeof(EscortInfo)));
            for (const EscortInfo &escort : escorts)
                bytes += textBytes(escort.firstName) + textBytes(escort.lastName);
        }
        if (guest.userAccount)
            bytes += textBytes(guest.userAccount->firstName) +
                     textBytes(guest.userAccount->lastName) + textBytes(guest.userAccount->email);
    }
    return bytes;
}

} // namespace tallivo::bench::decoding
