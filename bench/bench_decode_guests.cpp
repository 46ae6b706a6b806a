// Decoding a guest search answer the way the search screen does it (the body as the HTTP layer
// hands it over, charset handling included, into Guest records), for growing answers: time, the
// transient peak and the memory held by the records, as the kernel counts them (VmHWM, VmRSS).
// Floor, in the same run and interleaved: one pass of nlohmann's SAX reader over the same bytes
// that builds nothing, the least any JSON decoder must do; for memory, the body itself.
//
// Run: build/release/bench/bench_decode_guests [guests ...]   (default 1000 10000 100000)

#include "entities/guest.h"
#include "services/service_request.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using tallivo::Guest;
using tallivo::HttpResponse;
using tallivo::Json;

namespace {

constexpr int runs = 5;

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

QByteArray searchAnswer(int count) {
    std::mt19937 random(20260501);
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(guest(i, random));
    return QByteArray::fromStdString(Json{{"items", std::move(items)}}.dump());
}

// Accepts every token and keeps nothing.
struct NullSax {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t &) { return true; }
    bool string(Json::string_t &) { return true; }
    bool binary(Json::binary_t &) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t &) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) {
        return false;
    }
};

struct Kb {
    qint64 resident = 0;
    qint64 peak = 0;
};

Kb memory() {
    Kb kb;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return kb;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:")
            kb.resident = fields[1].toLongLong();
        if (fields.size() >= 2 && fields[0] == "VmHWM:")
            kb.peak = fields[1].toLongLong();
    }
    return kb;
}

// Freed memory goes back first, and the peak restarts from what is alive.
Kb liveBaseline() {
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return memory();
}

struct Run {
    double ms = 0;
    double peakMb = 0;
    double heldMb = 0;
};

Run decodeLikeTheScreen(const QByteArray &body, int expected) {
    HttpResponse response;
    response.statusCode = 200;
    response.headers.insert("content-type", "application/json;charset=UTF-8");
    response.body = body;
    const Kb before = liveBaseline();
    QElapsedTimer timer;
    timer.start();
    QList<Guest> guests = tallivo::readGuestListing(response);
    Run run;
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    const Kb after = memory();
    run.peakMb = double(after.peak - before.resident) / 1024.0;
    malloc_trim(0);
    run.heldMb = double(memory().resident - before.resident) / 1024.0;
    if (guests.size() != expected) {
        std::fprintf(stderr, "decoded %lld of %d guests\n", qint64(guests.size()), expected);
        std::exit(1);
    }
    return run;
}

Run saxFloor(const QByteArray &body) {
    const Kb before = liveBaseline();
    QElapsedTimer timer;
    timer.start();
    NullSax sax;
    const bool ok = Json::sax_parse(body.constBegin(), body.constEnd(), &sax,
                                    nlohmann::detail::input_format_t::json);
    Run run;
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.peakMb = double(memory().peak - before.resident) / 1024.0;
    if (!ok)
        std::exit(1);
    return run;
}

struct Spread {
    double median, min, max;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

} // namespace

int main(int argc, char **argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {1000, 10000, 100000};

    std::printf("guest answers decoded as the search screen decodes them, %d runs each, "
                "interleaved with a SAX pass that builds nothing\n",
                runs);
    std::printf("%8s %9s | %26s %22s %10s | %24s | %8s\n", "guests", "body MB",
                "decode ms (min-max)", "peak MB (x body)", "held MB", "floor: SAX pass ms",
                "ratio");
    for (const int count : counts) {
        const QByteArray body = searchAnswer(count);
        decodeLikeTheScreen(body, count); // warm: the allocator's arenas, the pages of the code
        std::vector<double> decodeMs, peakMb, heldMb, floorMs;
        for (int i = 0; i < runs; ++i) {
            const bool decodeFirst = i % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == decodeFirst) {
                    const Run run = decodeLikeTheScreen(body, count);
                    decodeMs.push_back(run.ms);
                    peakMb.push_back(run.peakMb);
                    heldMb.push_back(run.heldMb);
                } else {
                    floorMs.push_back(saxFloor(body).ms);
                }
            }
        }
        const double bodyMb = double(body.size()) / (1024.0 * 1024.0);
        const Spread decode = spreadOf(decodeMs);
        const Spread floor = spreadOf(floorMs);
        const Spread peak = spreadOf(peakMb);
        std::printf(
            "%8d %9.1f | %9.1f (%6.1f-%7.1f) %11.1f (x %5.1f) %10.1f | %8.1f (%5.1f-%6.1f) | "
            "%8.2f\n",
            count, bodyMb, decode.median, decode.min, decode.max, peak.median, peak.median / bodyMb,
            spreadOf(heldMb).median, floor.median, floor.min, floor.max,
            decode.median / floor.median);
    }
    return 0;
}
