// A guest search answer decoded through a document (decodeListing with guestFromJson) against
// the streaming reader (readGuestListing), both from the HttpResponse the search screen gets.
//
//   bench_guest_decoder            time, interleaved, and peak memory of separate processes
//   bench_guest_decoder peak <document|stream|none> <answer file>
//                                  one decoding; prints the process's memory figures
//
// Time: the two decoders alternate (ABBA) in one process, beside a pass of nlohmann's SAX parser
// that keeps nothing (the general parser the streaming reader once ran on). Memory: a fresh process
// per decoder reads the answer, resets its peak resident size and decodes; its peak (VmHWM) is set
// against the one of a process that only reads the answer.

#include "guest_answers.h"
#include "record_reference.h"
#include "services/listing_answer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace tallivo;
using namespace tallivo::bench::decoding;

namespace {

const QByteArray contentType = "application/json; charset=utf-8";

enum class Decoder { document, stream, parseOnly };

qsizetype decode(Decoder decoder, const HttpResponse &response) {
    switch (decoder) {
    case Decoder::document:
        return decodeListing(response, &guestFromJson).size();
    case Decoder::stream:
        return readGuestListing(response).size();
    case Decoder::parseOnly:
        return parseOnly(response.body) ? 1 : 0;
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

// The child: read the answer, forget the peak so far, decode once, report.
int peakChild(const QString &which, const QString &file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return 2;
    const HttpResponse response{200, {{"content-type", contentType}}, input.readAll()};
    input.close();
    if (!restartPeakFromLive())
        return 3;
    const qint64 before = procMemory().residentKb;
    qsizetype records = 0;
    QList<Guest> kept;
    if (which == QLatin1String("document"))
        kept = decodeListing(response, &guestFromJson);
    else if (which == QLatin1String("stream"))
        kept = readGuestListing(response);
    records = kept.size();
    const ProcMemory after = procMemory();
    std::printf("before=%lld peak=%lld held=%lld records=%lld\n", before, after.peakKb,
                after.residentKb, qlonglong(records));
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
    const QByteArray body = syntheticGuestAnswer(guests);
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
    std::printf("  nlohmann SAX pass %8.1f   (%.1f-%.1f)\n", p.median, p.min, p.max);
    std::printf("  stream/document %.2f, stream/nlohmann SAX pass %.2f\n", s.median / d.median,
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
