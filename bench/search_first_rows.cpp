// A guest search answer of 10,000 registrations: time from the answer's arrival until the first
// rows are on screen (decoded, in the model, delegates built and drawn once in an offscreen
// window) and the heap held afterwards, each against decoding the same body alone.
//
// Run: build/release/bench/bench_search_first_rows [registrations]

#include "entities/guest.h"
#include "entities/json.h"
#include "guest_results_model.h"
#include "search_page_state.h"
#include "services/service_request.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Makes the linker keep the statically built QML module, whose types SearchPage.qml needs. Without
// the reference its registration could be dropped and the page would not load.
Q_IMPORT_QML_PLUGIN(TallivoScannerPlugin)

using namespace tallivo;

namespace {

// Derives every value from the index, so the same count gives the same bytes in each run. The
// names cycle with periods 8 and 6, so a pair of first and last name returns after 24 guests.
QByteArray makeBody(int count) {
    Json items = Json::array();
    const char *first[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta", "Hannes"};
    const char *last[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer"};
    for (int i = 0; i < count; ++i) {
        const std::string f = first[i % 8];
        const std::string l = last[i % 6];
        Json guest = {
            {"id", "reg-" + std::to_string(100000 + i)},
            {"created", "2025-05-01T10:00:00Z"},
            {"status", "CONFIRMED"},
            {"confirmed", true},
            {"vip", i % 17 == 0},
            {"visitorCount", 1 + i % 3},
            {"checkinCount", i % 2},
            {"checkoutCount", 0},
            {"registerDate", 1746093600000 + i},
            {"userAccount",
             {{"id", "acc-" + std::to_string(i)},
              {"firstName", f},
              {"lastName", l},
              {"email", f + "." + l + std::to_string(i) + "@example.org"},
              {"company", "Firma " + std::to_string(i % 400)},
              {"user", {{"id", "u-" + std::to_string(i)}, {"isAccount", true}}}}},
        };
        Json escorts = Json::array();
        // Guest 5 has 5 % 3 = 2 escorts, Greta and Hannes Meyer, the first of them checked in.
        // That agrees with its visitorCount of 1 + 2 = 3, which includes the guest.
        for (int e = 0; e < i % 3; ++e)
            escorts.push_back({{"number", e},
                               {"firstName", first[(i + e + 1) % 8]},
                               {"lastName", l},
                               {"checkedIn", e == 0},
                               {"presentDates", Json::array()}});
        guest["escortPersons"] = escorts;
        items.push_back(guest);
    }
    return QByteArray::fromStdString(Json{{"items", items}}.dump());
}

// The figure covers what the whole process has allocated, Qt included, so only the difference of
// two readings says something about a step.
size_t heapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

HttpResponse answer(const QByteArray &body) {
    HttpResponse response;
    response.statusCode = 200;
    response.headers.insert("content-type", "application/json;charset=UTF-8");
    response.body = body;
    return response;
}

// Sorts its own copy, so the caller's order stays. The values must not be empty; an even count
// would give the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // The platform is chosen when QGuiApplication is constructed, so the default has to be in
    // place before that. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so there is at least one
    // registration.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    // Odd, so that the median is a measured run: index 3 of the seven sorted values.
    const int runs = 7;
    const QByteArray body = makeBody(count);
    std::printf("search answer: %d registrations, %.1f MB body\n", count, body.size() / 1e6);

    // Floor: the body decoded into records, nothing else.
    std::vector<double> decodeMs;
    size_t decodedBytes = 0;
    for (int run = 0; run < runs; ++run) {
        // Made before the first heap reading, so that the response itself is not counted as
        // decoded data.
        const HttpResponse response = answer(body);
        const size_t before = heapInUse();
        QElapsedTimer timer;
        timer.start();
        QList<Guest> guests = decodeListing(response, &Guest::fromJson);
        decodeMs.push_back(timer.nsecsElapsed() / 1e6);
        // Read while guests is still alive, so the difference is what the records hold. The timer
        // was read before, which keeps the heap trimming out of the time.
        decodedBytes = heapInUse() - before;
        if (guests.size() != count)
            return 1;
    }

    // Measured: the same answer through the search screen until its first rows are drawn.
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Initial properties take effect when the root object is created, so they must be set before
    // setSource.
    view.setInitialProperties({{"context", QVariant::fromValue<QObject *>(nullptr)},
                               {"authCheck", QVariant::fromValue<QObject *>(nullptr)},
                               {"snackbarManager", QVariant::fromValue<QObject *>(nullptr)}});
    view.resize(420, 820);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/TallivoScanner/pages/SearchPage.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    auto *state =
        view.rootObject()->findChild<SearchPageState *>(QStringLiteral("searchPageState"));
    auto *list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("searchResults"));
    if (!state || !list)
        return 1;
    // Draws once before any timing, so that the one-time cost of the window's first frame does not
    // fall into run 0.
    view.grabWindow();

    std::vector<double> shownMs;
    size_t heldBytes = 0;
    int delegates = 0;
    for (int run = 0; run < runs; ++run) {
        // Each run starts from an empty, drawn list. Clearing the previous rows thus costs neither
        // time nor heap within the measurement.
        state->guests()->setGuests({});
        view.grabWindow();
        QCoreApplication::processEvents();
        const HttpResponse response = answer(body);
        const size_t before = heapInUse();
        QElapsedTimer timer;
        timer.start();
        // The same decoding call as in the floor, so what goes beyond the floor is due to the
        // model, the delegates and the frame.
        state->guests()->setGuests(decodeListing(response, &Guest::fromJson));
        view.grabWindow(); // polish (delegates made) and one frame drawn
        shownMs.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        heldBytes = heapInUse() - before;
        delegates = int(state->guests()->createdRowStates().size());
    }
    // No row means that nothing was shown; more than 100 means that the list built rows far beyond
    // what a window 820 high shows. The times would then describe something else, so no result is
    // printed.
    if (delegates == 0 || delegates > 100)
        return 1;

    const double floorMs = median(decodeMs);
    const double measuredMs = median(shownMs);
    std::printf("decode alone (floor):        %8.1f ms, %7.1f MB held\n", floorMs,
                decodedBytes / 1e6);
    std::printf("to first rows shown:         %8.1f ms, %7.1f MB held (%d rows built)\n",
                measuredMs, heldBytes / 1e6, delegates);
    // A ratio of 1 would mean that showing costs nothing beyond decoding: 60 ms shown against 40
    // ms decoded prints 1.50. Times are medians, while the heap figures are those of the last run.
    std::printf("ratio time   shown/decode:   %8.2f\n", measuredMs / floorMs);
    std::printf("ratio memory shown/decode:   %8.2f\n", double(heldBytes) / double(decodedBytes));
    return 0;
}
