// Decoding a guest search answer the way the search screen does it (the body as the HTTP layer
// hands it over, read on a worker, charset handling included, into Guest records), for growing
// answers: time, the peak and the memory held afterwards, as the kernel counts them (VmHWM,
// VmRSS), with the records' own heap bytes beside it. The peak counts from before the answer
// arrives, so it holds the answer as well, as a real search's does: the answer is copied into
// fresh memory after the peak's reset, as the network layer fills its buffer, and is let go
// with the reading as the search screen lets it go. Beside it, in the same run and
// interleaved: one pass of nlohmann's SAX reader over the same bytes that builds nothing, the
// general parser the reader once ran on (it has a scanner of its own now, so this is a
// comparison, not a floor); for memory, the body itself.
//
// Run: build/release/bench/bench_decode_guests [guests ...]   (default 1000 10000 100000)

#include "guest_answers.h"
#include "services/listing_download.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using tallivo::Guest;
using tallivo::HttpResponse;
using namespace tallivo::bench;
using namespace tallivo::bench::decoding;

namespace {

constexpr int runs = 5;

struct Run {
    double ms = 0;
    double peakMb = 0;
    double heldMb = 0;
    double recordsMb = 0;
};

Run decodeLikeTheScreen(const QByteArray &body, int expected) {
    restartPeakFromLive();
    const ProcMemory before = procMemory();
    HttpResponse response;
    response.statusCode = 200;
    response.headers.insert("content-type", "application/json;charset=UTF-8");
    // A copy of its own: the caller's answer is resident before and after, this one is what
    // arrives.
    response.body = QByteArray(body.constData(), body.size());
    QElapsedTimer timer;
    timer.start();
    QList<Guest> guests = QCoro::waitFor(tallivo::readGuestListingOnWorker(std::move(response)));
    Run run;
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    const ProcMemory after = procMemory();
    run.peakMb = mib(after.peakKb - before.residentKb);
    // As the reader leaves it: what the allocator kept is held from the system all the same.
    run.heldMb = mib(after.residentKb - before.residentKb);
    run.recordsMb = mibOfBytes(recordHeapBytes(guests));
    if (guests.size() != expected) {
        std::fprintf(stderr, "decoded %lld of %d guests\n", qint64(guests.size()), expected);
        std::exit(1);
    }
    return run;
}

double saxFloorMs(const QByteArray &body) {
    restartPeakFromLive();
    QElapsedTimer timer;
    timer.start();
    const bool ok = parseOnly(body);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!ok)
        std::exit(1);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {1000, 10000, 100000};

    std::printf("guest answers decoded as the search screen decodes them, %d runs each, "
                "interleaved with a SAX pass that builds nothing\n",
                runs);
    std::printf("%8s %9s | %26s %20s %9s %10s | %24s | %6s\n", "guests", "body MiB",
                "decode ms (min-max)", "peak MiB (x body)", "held MiB", "records",
                "nlohmann SAX ms", "ratio");
    std::printf("%8s %9s | %26s %20s\n", "", "", "", "(answer included)");
    for (const int count : counts) {
        const QByteArray body = syntheticGuestAnswer(count);
        decodeLikeTheScreen(body, count); // warm: the allocator's arenas, the pages of the code
        std::vector<double> decodeMs, peakMb, heldMb, recordsMb, floorMs;
        for (int i = 0; i < runs; ++i) {
            const bool decodeFirst = i % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == decodeFirst) {
                    const Run run = decodeLikeTheScreen(body, count);
                    decodeMs.push_back(run.ms);
                    peakMb.push_back(run.peakMb);
                    heldMb.push_back(run.heldMb);
                    recordsMb.push_back(run.recordsMb);
                } else {
                    floorMs.push_back(saxFloorMs(body));
                }
            }
        }
        const double bodyMb = mibOfBytes(body.size());
        const Spread decode = spreadOf(decodeMs);
        const Spread floor = spreadOf(floorMs);
        const Spread peak = spreadOf(peakMb);
        std::printf("%8d %9.1f | %9.1f (%6.1f-%7.1f) %9.1f (x %5.2f) %9.1f %10.1f | %8.1f "
                    "(%5.1f-%6.1f) | %6.2f\n",
                    count, bodyMb, decode.median, decode.min, decode.max, peak.median,
                    peak.median / bodyMb, spreadOf(heldMb).median, spreadOf(recordsMb).median,
                    floor.median, floor.min, floor.max, decode.median / floor.median);
    }
    return 0;
}
