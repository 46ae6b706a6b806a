// Decoding a large guest search answer against parsing its bytes alone. The strict kind checks
// look at every known key of every record; this shows what they cost on top of the parse.

#include "entities/guest.h"

#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

using tallivo::Guest;
using tallivo::Json;

namespace {

constexpr int guestCount = 10000;
constexpr int repetitions = 7;

Json escortPerson(int number, std::mt19937 &random) {
    Json presentDates = Json::array();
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

std::string searchAnswer() {
    std::mt19937 random(20260501);
    Json items = Json::array();
    for (int i = 0; i < guestCount; ++i)
        items.push_back(guest(i, random));
    return Json{{"items", std::move(items)}}.dump();
}

template <typename Work> double bestMilliseconds(Work work) {
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

} // namespace

int main() {
    const std::string bytes = searchAnswer();
    std::size_t sink = 0;

    const double parseOnly = bestMilliseconds([&] { sink += Json::parse(bytes).size(); });
    const double parseAndDecode = bestMilliseconds([&] {
        const Json answer = Json::parse(bytes);
        const Json &items = answer.at("items");
        QList<Guest> guests;
        guests.reserve(qsizetype(items.size()));
        for (const Json &item : items)
            guests.append(Guest::fromJson(item));
        sink += std::size_t(guests.size());
    });

    std::printf("guest search answer: %d guests, %zu bytes, best of %d runs\n", guestCount,
                bytes.size(), repetitions);
    std::printf("parse only (floor):  %8.2f ms\n", parseOnly);
    std::printf("parse + decode:      %8.2f ms\n", parseAndDecode);
    std::printf("ratio decode/floor:  %8.3f\n", parseAndDecode / parseOnly);
    return sink == 0 ? 1 : 0;
}
