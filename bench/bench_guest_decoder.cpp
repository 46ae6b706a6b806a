// A guest search answer decoded through a document (decodeListing with Guest::fromJson) against
// the streaming reader (readGuestListing), both from the HttpResponse the search screen gets.
//
//   bench_guest_decoder            time, interleaved, and peak memory of separate processes
//   bench_guest_decoder peak <document|stream|none> <answer file>
//                                  one decoding; prints the process's memory figures
//
// Time: the two decoders alternate (ABBA) in one process, with a bare parse that keeps nothing as
// the floor. Memory: a fresh process per decoder reads the answer, resets its peak resident size
// and decodes; its peak (VmHWM) is set against the one of a process that only reads the answer.

#include "entities/guest.h"
#include "services/service_request.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace tallivo;

namespace {

const QByteArray contentType = "application/json; charset=utf-8";

Json escortPerson(int number, std::mt19937 &random) {
    Json presentDates = Json::array();
    for (unsigned i = random() % 3; i > 0; --i)
        presentDates.push_back(
            {{"checkinDate", 1714557600000 + i * 60000}, {"checkoutDate", nullptr}});
    return {{"number", number},
            {"firstName", "Begleitung " + std::to_string(number)},
            {"lastName", "Mustermann"},
            {"checkedIn", random() % 2 == 0},
            {"checkedOut", false},
            {"presentDates", presentDates},
            {"ticketId", "t-" + std::to_string(random())},
            {"eventChairId", nullptr},
            {"phoneNumber", "+49 30 1234567"},
            {"company", "Beispiel GmbH"},
            {"salutation", "Frau"},
            {"email", "begleitung@example.org"},
            {"gender", "FEMALE"},
            {"covidState", "NONE"},
            {"testStatus", "NONE"},
            {"hasChanges", false},
            {"visible", true},
            {"checkinDate", 1714557600000},
            {"checkoutDate", nullptr},
            {"additionalTickets", Json::array()},
            {"selectedTimeslotIds", {"slot-1", "slot-2"}},
            {"selectedAmount", {{"t-1", 1}}},
            {"mainTicket", {{"id", "t-1"}, {"name", "Standard"}, {"price", 0}}},
            {"testInfo", nullptr}};
}

Json guest(int index, std::mt19937 &random) {
    const std::string id = "5f0c" + std::to_string(100000 + index);
    Json escorts = Json::array();
    const int escortCount = int(random() % 4);
    for (int i = 0; i < escortCount; ++i)
        escorts.push_back(escortPerson(i + 1, random));
    return {{"id", id},
            {"visitorCount", escortCount + 1},
            {"checkinCount", int(random() % (escortCount + 2))},
            {"checkoutCount", 0},
            {"created", "2026-03-01T10:15:00.000Z"},
            {"lastModified", "2026-04-11T08:00:00.000Z"},
            {"confirmedDOI", "2026-03-01T10:20:00.000Z"},
            {"delegateEmail", nullptr},
            {"emailNotifications", "ALL"},
            {"status", "CONFIRMED"},
            {"eventType", "EVENT"},
            {"testStatus", "NONE"},
            {"ticketOrder", "order-" + id},
            {"internalNote", index % 10 == 0 ? Json("Bitte am Empfang abholen") : Json(nullptr)},
            {"confirmed", true},
            {"vip", index % 50 == 0},
            {"invited", index % 3 == 0},
            {"visitorPreset", false},
            {"invitationDate", 1709287200000},
            {"registerDate", 1709288100000 + index},
            {"confirmDate", 1709288400000},
            {"declineDate", nullptr},
            {"escortPersons", escorts},
            {"userAccount",
             {{"id", "ua-" + id},
              {"firstName", "Gast"},
              {"lastName", "Nummer " + std::to_string(index)},
              {"email", "gast" + std::to_string(index) + "@example.org"},
              {"company", "Beispiel AG"},
              {"userStatus", "ACTIVE"},
              {"calucatedLanguage", {{"code", "de"}, {"name", "Deutsch"}}},
              {"user",
               {{"id", "u-" + id},
                {"email", "gast" + std::to_string(index) + "@example.org"},
                {"language", "de"},
                {"isAccount", false},
                {"tfaEnabled", false}}}}},
            {"customFields", {{"Firma", "Beispiel AG"}, {"Menü", "vegetarisch"}}}};
}

// Written item by item, so that making a large answer does not itself take a document of it.
QByteArray searchAnswer(int count) {
    std::mt19937 random(20260501);
    QByteArray body = "{\"items\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += QByteArray::fromStdString(guest(i, random).dump());
    }
    return body + "]}";
}

// Accepts every token and keeps nothing: what any reader built on this parser must pay.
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

enum class Decoder { document, stream, parseOnly };

qsizetype decode(Decoder decoder, const HttpResponse &response) {
    switch (decoder) {
    case Decoder::document:
        return decodeListing(response, &Guest::fromJson).size();
    case Decoder::stream:
        return readGuestListing(response).size();
    case Decoder::parseOnly: {
        NullSax sax;
        const QByteArray &body = response.body;
        return Json::sax_parse(body.constData(), body.constData() + body.size(), &sax) ? 1 : 0;
    }
    }
    return 0;
}

// Milliseconds to decode; the records are released outside the measured time.
double timeOnce(Decoder decoder, const HttpResponse &response) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const qsizetype decoded = decode(decoder, response);
    const auto end = Clock::now();
    if (decoded <= 0)
        std::fprintf(stderr, "nothing decoded\n");
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

qint64 statusKb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The child: read the answer, forget the peak so far, decode once, report.
int peakChild(const QString &which, const QString &file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return 2;
    const HttpResponse response{200, {{"content-type", contentType}}, input.readAll()};
    input.close();
    {
        // Writing 5 resets VmHWM to the current resident size (Linux 4.0 and later).
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return 3;
    }
    const qint64 before = statusKb("VmRSS");
    qsizetype records = 0;
    QList<Guest> kept;
    if (which == QLatin1String("document"))
        kept = decodeListing(response, &Guest::fromJson);
    else if (which == QLatin1String("stream"))
        kept = readGuestListing(response);
    records = kept.size();
    std::printf("before=%lld peak=%lld held=%lld records=%lld\n", before, statusKb("VmHWM"),
                statusKb("VmRSS"), qlonglong(records));
    return 0;
}

struct Peak {
    qint64 before = 0; // resident size with the answer read, KiB
    qint64 peak = 0;
    qint64 held = 0;
};

Peak runChild(const QString &which, const QString &file) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"peak", which, file});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "peak %s failed\n", qPrintable(which));
        return {};
    }
    Peak peak;
    for (const QByteArray &pair : child.readAllStandardOutput().trimmed().split(' ')) {
        const QList<QByteArray> kv = pair.split('=');
        if (kv.size() != 2)
            continue;
        const qint64 value = kv[1].toLongLong();
        if (kv[0] == "before")
            peak.before = value;
        else if (kv[0] == "peak")
            peak.peak = value;
        else if (kv[0] == "held")
            peak.held = value;
    }
    return peak;
}

void measure(int guests, int rounds, const QString &dir) {
    const QByteArray body = searchAnswer(guests);
    const double mb = double(body.size()) / (1024 * 1024);
    std::printf("\n%d guests, answer %.1f MiB\n", guests, mb);
    const HttpResponse response{200, {{"content-type", contentType}}, body};

    std::vector<double> document, stream, parse;
    decode(Decoder::stream, response); // warm up
    for (int round = 0; round < rounds; ++round) {
        // ABBA, so that neither decoder always runs on a cache or heap the other left behind.
        const bool streamFirst = round % 2 == 1;
        if (streamFirst)
            stream.push_back(timeOnce(Decoder::stream, response));
        document.push_back(timeOnce(Decoder::document, response));
        if (!streamFirst)
            stream.push_back(timeOnce(Decoder::stream, response));
        parse.push_back(timeOnce(Decoder::parseOnly, response));
    }
    const Spread d = spreadOf(document), s = spreadOf(stream), p = spreadOf(parse);
    std::printf("  time, %d rounds     median   (min-max) ms\n", rounds);
    std::printf("  document decoder  %8.1f   (%.1f-%.1f)\n", d.median, d.min, d.max);
    std::printf("  stream decoder    %8.1f   (%.1f-%.1f)\n", s.median, s.min, s.max);
    std::printf("  bare parse        %8.1f   (%.1f-%.1f)\n", p.median, p.min, p.max);
    std::printf("  stream/document %.2f, stream/bare parse %.2f\n", s.median / d.median,
                s.median / p.median);

    const QString file = dir + QStringLiteral("/answer-%1.json").arg(guests);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return;
    }
    out.close();
    const qint64 bodyKb = body.size() / 1024;
    std::vector<double> extraDocument, extraStream;
    std::vector<double> heldDocument, heldStream;
    constexpr int peakRounds = 3;
    for (int round = 0; round < peakRounds; ++round) {
        const Peak none = runChild(QStringLiteral("none"), file);
        const Peak doc = runChild(QStringLiteral("document"), file);
        const Peak str = runChild(QStringLiteral("stream"), file);
        extraDocument.push_back(double(doc.peak - none.peak) / double(bodyKb));
        extraStream.push_back(double(str.peak - none.peak) / double(bodyKb));
        heldDocument.push_back(double(doc.held - none.held) / 1024);
        heldStream.push_back(double(str.held - none.held) / 1024);
        if (round == 0)
            std::printf("  peak resident (VmHWM), one process each: answer only %.0f MiB, "
                        "document %.0f MiB, stream %.0f MiB\n",
                        double(none.peak) / 1024, double(doc.peak) / 1024, double(str.peak) / 1024);
    }
    const Spread ed = spreadOf(extraDocument), es = spreadOf(extraStream);
    const Spread hd = spreadOf(heldDocument), hs = spreadOf(heldStream);
    std::printf("  peak above the answer-only process, x answer size, %d rounds: document %.2f "
                "(%.2f-%.2f), stream %.2f (%.2f-%.2f)\n",
                peakRounds, ed.median, ed.min, ed.max, es.median, es.min, es.max);
    std::printf("  resident after decoding, records held, above answer only: document %.0f MiB, "
                "stream %.0f MiB\n",
                hd.median, hs.median);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("peak"))
        return peakChild(args[2], args[3]);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    measure(10000, 15, dir.path());
    measure(100000, 5, dir.path());
    return 0;
}
