/*
 * Drives the search page's state against a demo server and checks what it sends and what it shows.
 * A typical test starts a new page, waits until the events are in and the first event is searched,
 * prepares the server's next answer for one path, and only then presses a button. Answers come
 * back through the event loop: a search as a reset of the guest model, a row's check-in or
 * check-out as the page's success or error view, or as a banner once the page has moved on. The
 * fixture with its server, settings store, banners and print service is shared by all tests, so a
 * test has to use up or undo what it sets up there.
 */
#include "search_fixture.h"

#include "fault_texts.h"
#include "guest_dropdown_state.h"
#include "guest_results_model.h"
#include "guest_rows.h"
#include "record_reference.h"
#include "search_page_state.h"
#include "services/scan_feedback_settings_service.h"
#include "support/feedback_recorder.h"
#include "json/json.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tallivo;
using tallivo::testing::SearchFixture;

// QTest::addColumn and QFETCH need a declared metatype, and searchFailureOfEachKind hands its
// faults over as a column of std::exception_ptr. The macro specialises a template of Qt's and
// therefore has to stand outside any namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// A fixed present instant (whole milliseconds) for the event filter.
constexpr qint64 nowMs = 1'760'000'000'000;
// 24 * 60 * 60 * 1000 milliseconds.
constexpr qint64 dayMs = 86'400'000;
// The page's clock counts microseconds while the server's endDate counts milliseconds. The finer
// unit lets the filter's limit be tested one step to either side: nowUs - 1 and nowUs + 1 fall
// between two values of endDate.
constexpr qint64 nowUs = nowMs * 1000;

// Written without a leading slash, as the server's set-up calls in these tests take their paths.
// The recorded paths do begin with one, so comparisons with a request's path spell it out.
const QByteArray eventsPath = "apiExtern/events/search";

// Anna is in; of her escorts Ben (number 5) is in and Cleo (number 9) is out.
const char *const annaJson = R"({
    "id": "reg-anna", "visitorCount": 3, "checkinCount": 2,
    "userAccount": {"firstName": "Anna", "lastName": "Beispiel", "email": "anna@example.org"},
    "escortPersons": [
        {"number": 5, "firstName": "Ben", "lastName": "Beispiel", "checkedIn": true,
         "checkedOut": false, "presentDates": [1]},
        {"number": 9, "firstName": "Cleo", "lastName": "Beispiel", "checkedIn": false}
    ]})";
// Bert is out and has no escortPersons key at all, so his record also covers a guest without an
// escort list.
const char *const bertJson = R"({
    "id": "reg-bert", "visitorCount": 1, "checkinCount": 0,
    "userAccount": {"firstName": "Bert", "lastName": "Muster"}})";

// Builds the answer of a list endpoint from the JSON texts of its items, in the order given. It
// serves for events as well as for guests, since both lists come under "items".
QByteArray itemsBody(std::initializer_list<const char *> items) {
    // Starting from an explicit array keeps the value a list when no item is given: the body is
    // then {"items":[]} and not {"items":null}.
    Json list = Json::array();
    for (const char *item : items)
        list.push_back(Json::parse(item));
    // The inner braces are one key with its value and the outer ones the object that holds the
    // pair, which gives {"items":[...]}.
    return QByteArray::fromStdString(Json{{"items", list}}.dump());
}

// Goes through guestFromJson() instead of filling a Guest by hand, so a test that compares rows
// starts from the same reading of a record as an answer of the server.
Guest guestFrom(const char *json) {
    return guestFromJson(Json::parse(json));
}

} // namespace

// One fixture serves all tests and data rows of this class. An answer that is prepared but not
// fetched, a setting that is stored, or a guest checked in at the demo server is therefore met by
// whatever runs next. Only the record of requests is cleared in between.
class TestSearchPageState : public QObject {
    Q_OBJECT

    SearchFixture f;

    // Makes a page that has sent nothing yet. setContext() has to come first because the session
    // holder and the banners are set through state->context(). A test that needs another clock or
    // another context sets it between this call and start().
    std::unique_ptr<SearchPageState> makeState() {
        auto state = std::make_unique<SearchPageState>();
        state->setContext(f.context());
        state->context()->setSessionHolder(f.authCheck.get());
        state->context()->setBanners(&f.snackbarManager);
        return state;
    }

    // Starts the state and waits until the events are in and, when one was chosen, searched.
    std::unique_ptr<SearchPageState> startedState(const QString &typedBeforeLoad = {}) {
        auto state = makeState();
        // Both spies have to exist before start(), or a signal sent early would go unseen. wait()
        // counts only signals that arrive while it waits, so the second wait below relies on the
        // search's answer coming after the stateChanged that brought the events.
        QSignalSpy searched(state->guests(), &QAbstractItemModel::modelReset);
        QSignalSpy updated(state.get(), &SearchPageState::stateChanged);
        // Set before start(), so the text is already in the field when the events arrive and the
        // first event is searched with it.
        state->setSearchText(typedBeforeLoad);
        state->start();
        if (!updated.wait(10000))
            return nullptr;
        // Without a chosen event no search is awaited, and the page is returned as it is. A
        // timeout in either wait gives null, which is why callers check the pointer before they
        // use it.
        if (!state->selectedEventId().isEmpty() && !searched.wait(10000))
            return nullptr;
        return state;
    }

    // Call it right after the press that starts a search. The spy made here misses nothing,
    // because the answer needs the event loop, which runs again only inside wait(). The model is
    // also reset when a search fails, so true means that the search has ended, not that guests
    // were found.
    static bool waitForSearch(SearchPageState *state) {
        QSignalSpy searched(state->guests(), &QAbstractItemModel::modelReset);
        return searched.wait(10000);
    }

    // Searches with an answer holding exactly the given guests.
    bool showGuests(SearchPageState *state, std::initializer_list<const char *> guests) {
        // The prepared answer is bound to the path of the event chosen at this moment, so the page
        // must have an event, and the answer must be in place before the submit. It serves one
        // search only; the next one gets the demo server's own guests again.
        f.server.respondNextOnce(QByteArray("apiExtern/events/") +
                                     state->selectedEventId().toUtf8() + "/visitors/search",
                                 200, itemsBody(guests));
        state->onSearchSubmitted();
        return waitForSearch(state);
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    // Qt calls this before each test function and each data row. The counts of requests in a test
    // therefore start at zero and include the search that startedState() causes, unless the test
    // clears the record again itself.
    void init() { f.server.clearRequests(); }

    // An invalid QVariant leaves the key out of the event. The rows pin down one rule: the status
    // is exactly "OK", the visibility is not exactly "OFFLINE", and an event with useDate true and
    // an endDate must have ended less than seven days ago.
    void eventFilter_data() {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("visibility");
        QTest::addColumn<QVariant>("useDate");
        QTest::addColumn<QVariant>("endDate"); // ms since the epoch
        QTest::addColumn<qint64>("now");       // µs since the epoch
        QTest::addColumn<bool>("offered");

        const QVariant none;
        const QVariant yes(true);
        // 1'760'000'000'000 - 604'800'000 = 1'759'395'200'000. The three rows that use it share
        // this end and differ only in the clock, by one microsecond each.
        const qint64 sevenDaysAgo = nowMs - 7 * dayMs;
        QTest::newRow("current") << QVariant("OK") << QVariant("PUBLIC") << yes
                                 << QVariant(nowMs + dayMs) << nowUs << true;
        QTest::newRow("status not OK") << QVariant("CANCELED") << QVariant("PUBLIC") << yes
                                       << QVariant(nowMs + dayMs) << nowUs << false;
        // Only the exact spelling counts. Here that drops an event, while "offline" in lower case
        // a few rows below lets one through.
        QTest::newRow("status in lower case")
            << QVariant("ok") << none << none << none << nowUs << false;
        QTest::newRow("no status") << none << none << none << none << nowUs << false;
        QTest::newRow("OFFLINE") << QVariant("OK") << QVariant("OFFLINE") << yes
                                 << QVariant(nowMs + dayMs) << nowUs << false;
        QTest::newRow("offline in lower case")
            << QVariant("OK") << QVariant("offline") << none << none << nowUs << true;
        QTest::newRow("no visibility") << QVariant("OK") << none << none << none << nowUs << true;
        QTest::newRow("ended 6 days ago") << QVariant("OK") << QVariant("PUBLIC") << yes
                                          << QVariant(nowMs - 6 * dayMs) << nowUs << true;
        QTest::newRow("ended 8 days ago") << QVariant("OK") << QVariant("PUBLIC") << yes
                                          << QVariant(nowMs - 8 * dayMs) << nowUs << false;
        // The limit itself is already too late: end plus seven days equals now, and the event is
        // no longer offered. The next row, with the clock one microsecond earlier, still offers
        // it.
        QTest::newRow("ended exactly 7 days ago") << QVariant("OK") << QVariant("PUBLIC") << yes
                                                  << QVariant(sevenDaysAgo) << nowUs << false;
        QTest::newRow("7 days ago, one microsecond before the end")
            << QVariant("OK") << QVariant("PUBLIC") << yes << QVariant(sevenDaysAgo) << nowUs - 1
            << true;
        QTest::newRow("7 days ago, one microsecond after the end")
            << QVariant("OK") << QVariant("PUBLIC") << yes << QVariant(sevenDaysAgo) << nowUs + 1
            << false;
        // endDate 0 is the beginning of 1970, as far past as a real date gets, yet it is ignored
        // because useDate is false.
        QTest::newRow("undated, ended long ago")
            << QVariant("OK") << QVariant("PUBLIC") << QVariant(false) << QVariant(qint64(0))
            << nowUs << true;
        QTest::newRow("undated, no endDate")
            << QVariant("OK") << QVariant("PUBLIC") << QVariant(false) << none << nowUs << true;
        // A missing useDate counts like false, so the old endDate does not matter here either.
        QTest::newRow("useDate absent, ended long ago")
            << QVariant("OK") << none << none << QVariant(qint64(0)) << nowUs << true;
        // An event that claims a date but names no end cannot be shown to have ended, so it stays
        // on offer.
        QTest::newRow("dated, no endDate")
            << QVariant("OK") << none << yes << none << nowUs << true;
        // The largest 64-bit number of milliseconds does not fit into 64 bits once it is turned
        // into microseconds. A product that wrapped around would be -1000 µs, just before 1970,
        // and would drop the event; the row expects it to count as far in the future.
        QTest::newRow("dated, end at the largest instant")
            << QVariant("OK") << none << yes << QVariant(std::numeric_limits<qint64>::max())
            << nowUs << true;
        // The opposite end of the range: an instant this far back counts as long ended, with no
        // wrap into the future.
        QTest::newRow("dated, end at the smallest instant")
            << QVariant("OK") << none << yes << QVariant(std::numeric_limits<qint64>::min())
            << nowUs << false;
    }

    // Sends one event made of just the keys the row names and checks both sides of the filter: an
    // offered event is listed, chosen and searched, and a dropped one leaves the page in its error
    // view.
    void eventFilter() {
        QFETCH(QVariant, status);
        QFETCH(QVariant, visibility);
        QFETCH(QVariant, useDate);
        QFETCH(QVariant, endDate);
        QFETCH(qint64, now);
        QFETCH(bool, offered);

        Json event = {{"id", "evt-1"}, {"displayName", "Gala"}};
        if (status.isValid())
            event["status"] = status.toString().toStdString();
        if (visibility.isValid())
            event["visibility"] = visibility.toString().toStdString();
        if (useDate.isValid())
            event["useDate"] = useDate.toBool();
        if (endDate.isValid())
            event["endDate"] = endDate.toLongLong();
        f.server.respondNextOnce(eventsPath, 200,
                                 QByteArray::fromStdString(Json{{"items", {event}}}.dump()));
        // A search that succeeds, so that no session check follows it into the next row.
        if (offered)
            f.server.respondNextOnce("apiExtern/events/evt-1/visitors/search", 200,
                                     R"({"items":[]})");

        auto state = makeState();
        // The clock is replaced before start(), since the events are filtered when their answer
        // arrives. With the real time the rows around the seven-day limit would change their
        // meaning as time passes.
        state->setClock([now] { return now; });
        QSignalSpy updated(state.get(), &SearchPageState::stateChanged);
        state->start();
        QVERIFY(updated.wait());

        if (offered) {
            QCOMPARE(state->eventItems(),
                     (QVariantList{QVariantMap{{"value", "evt-1"}, {"text", "   Gala"}}}));
            QCOMPARE(state->selectedEventId(), QStringLiteral("evt-1"));
            QVERIFY(!state->showsError());
            // The checks above look at the page as the events left it; only now is the first
            // search awaited. It has to end within this row, because the next one clears the
            // record of requests and prepares answers of its own.
            QVERIFY(waitForSearch(state.get()));
            QCOMPARE(f.requestsTo("/visitors/search").size(), 1);
        } else {
            // A list whose events were all filtered out ends like a list that could not be loaded:
            // the same message, and no event chosen.
            QVERIFY(state->eventItems().isEmpty());
            QVERIFY(state->selectedEventId().isEmpty());
            QVERIFY(state->showsError());
            QCOMPARE(state->errorMessage(), QStringLiteral("Keine gültigen Events gefunden!"));
        }
    }

    // Four events go in and three come out. evt-old is dated and ended in 1970, so it is dropped
    // and evt-b, the second one sent, becomes the first entry and the chosen event.
    void eventEntriesKeepServerOrderAndFirstIsChosen() {
        f.server.respondNextOnce(
            eventsPath, 200,
            itemsBody({
                R"({"id": "evt-old", "displayName": "Alt", "status": "OK", "useDate": true, "endDate": 0})",
                R"({"id": "evt-b", "displayName": "Zweite Gala", "status": "OK"})",
                R"({"status": "OK", "displayName": "Ohne ID"})",
                R"({"id": "evt-c", "status": "OK"})",
            }));
        auto state = startedState();
        QVERIFY(state);
        QCOMPARE(state->eventItems(),
                 (QVariantList{QVariantMap{{"value", "evt-b"}, {"text", "   Zweite Gala"}},
                               QVariantMap{{"text", "   Ohne ID"}},
                               QVariantMap{{"value", "evt-c"},
                                           {"text", "   " + SearchPageState::unnamedEventText}}}));
        QCOMPARE(state->selectedEventId(), QStringLiteral("evt-b"));
        QVERIFY(state->hasEvents());
    }

    void firstEventSearchedWithTheFieldsText() {
        // The demo's first current event; typed while the events were loading.
        auto state = startedState(QStringLiteral("Mül"));
        QVERIFY(state);
        QCOMPARE(state->selectedEventId(), QStringLiteral("evt-2f9c41"));
        const auto searches = f.requestsTo("/visitors/search");
        // One search only: the text typed during loading travels with the search that follows the
        // events and does not cause one of its own.
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches[0].path, QByteArray("/apiExtern/events/evt-2f9c41/visitors/search"));
        // Both sides are parsed before they are compared, so the order of the keys does not
        // matter. The order of the status list does.
        QCOMPARE(SearchFixture::json(searches[0].body),
                 SearchFixture::json(R"({"status":["CONFIRMED","APPEARED","OPEN","ADDED",)"
                                     R"("INVITED","DECLINED"],"name":"Mül"})"));
        QVERIFY(state->guests()->count() > 0);
        QCOMPARE(state->searchText(), QStringLiteral("Mül"));
    }

    // Two texts are typed and one submit follows. The first text must never reach the server, and
    // the submit must carry the text that is in the field at that moment.
    void onlySubmitSearches() {
        auto state = startedState();
        QVERIFY(state);
        state->setSearchText(QStringLiteral("Lindenh"));
        state->setSearchText(QStringLiteral("stadtwerke"));
        state->onSearchSubmitted();
        QVERIFY(waitForSearch(state.get()));
        const auto searches = f.requestsTo("/visitors/search");
        QCOMPARE(searches.size(), 2); // the one after loading, and the submit
        QCOMPARE(SearchFixture::json(searches[1].body).toMap().value("name"),
                 QVariant("stadtwerke"));
        // The shown name does not contain "stadtwerke". The page shows what the server found and
        // does not sift the answer by the typed text again.
        QCOMPARE(state->guests()->count(), 1);
        QCOMPARE(guestRows::nameOrEmail(state->guests()->guests().first()),
                 QStringLiteral("Jürgen Müller"));
    }

    void eventChangeEmptiesFieldAndSearches() {
        auto state = startedState();
        QVERIFY(state);
        state->setSearchText(QStringLiteral("Müller"));
        QSignalSpy textSpy(state.get(), &SearchPageState::searchTextChanged);

        // The same event is chosen twice on purpose. The second choice changes nothing about the
        // event but still has to send a search.
        for (const QString &event : {QStringLiteral("evt-5b17d3"), QStringLiteral("evt-5b17d3")}) {
            state->onEventSelectionChanged(event);
            QCOMPARE(state->searchText(), QString());
            QCOMPARE(state->selectedEventId(), event);
            QVERIFY(waitForSearch(state.get()));
            const auto search = f.requestsTo("/visitors/search").last();
            QCOMPARE(search.path, QByteArray("/apiExtern/events/evt-5b17d3/visitors/search"));
            QCOMPARE(SearchFixture::json(search.body).toMap().value("name"), QVariant(""));
        }
        // Only the first change finds "Müller" in the field. The second finds it empty already and
        // must not announce a change that did not happen.
        QCOMPARE(textSpy.size(), 1);
        // One search from startedState() and one for each of the two choices.
        QCOMPARE(f.requestsTo("/visitors/search").size(), 3);
    }

    // The page holds the id of the one expanded guest and the rows follow it: opening Bert closes
    // Anna without a press on her row, and a second press on the open row closes it and leaves the
    // id empty.
    void oneExpandedRowAtATime() {
        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson, bertJson}));
        // The tester checks the model's consistency now and again at its signals, so the presses
        // below also prove that expanding a row leaves the model in order.
        QAbstractItemModelTester tester(state->guests());
        GuestDropdownState *anna = state->guests()->rowState(0);
        GuestDropdownState *bert = state->guests()->rowState(1);
        QVERIFY(anna && bert);
        QVERIFY(!anna->isExpanded() && !bert->isExpanded());

        anna->onSelectPressed();
        QCOMPARE(state->expandedGuestId(), QStringLiteral("reg-anna"));
        QVERIFY(anna->isExpanded() && !bert->isExpanded());
        // Three rows for Anna's record: herself and her two escorts.
        QCOMPARE(anna->guestListElements()->count(), 3);

        bert->onSelectPressed();
        QVERIFY(!anna->isExpanded() && bert->isExpanded());

        bert->onSelectPressed();
        QCOMPARE(state->expandedGuestId(), QString());
        QVERIFY(!anna->isExpanded() && !bert->isExpanded());

        // A guest without id expands nothing.
        state->openCheckin(Guest{});
        // An empty id is also the value for "nothing expanded", so a guest without one cannot be
        // told from no guest and has to leave the page as it is.
        QCOMPARE(state->expandedGuestId(), QString());
    }

    // A tick belongs to one drawing of the page. Collapsing and expanding a row, or choosing an
    // event, draws the page again and clears the ticks, so a selection cannot outlive the view in
    // which it was made.
    void rowsAreMadeAfreshAtEachDrawing() {
        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson, bertJson}));
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        // Row 2 is Cleo: row 0 is the main guest and the escorts follow in the order of the
        // record.
        anna->guestListElements()->setSelected(2, true);
        QVERIFY(anna->guestListElements()->elements().at(2).isSelected);

        // Ticking redraws only the list: the tick stays until the page draws again.
        QVERIFY(anna->guestListElements()->elements().at(2).isSelected);
        anna->onSelectPressed(); // collapse
        anna->onSelectPressed(); // expand again
        for (const GuestListElement &row : anna->guestListElements()->elements())
            QVERIFY(!row.isSelected);

        // Any state update of the page is a drawing, too.
        anna->guestListElements()->setSelected(1, true);
        state->onEventSelectionChanged(state->selectedEventId());
        // Checked before the search is answered, since it is the choice of the event itself that
        // clears the tick. New results bring new row objects, so `anna` is not used after the wait
        // below.
        QVERIFY(!anna->guestListElements()->elements().at(1).isSelected);
        QVERIFY(waitForSearch(state.get()));
    }

    // Each record is given with the name shown on the collapsed row, whether the main guest counts
    // as in, and the names and check-in numbers of the expanded rows. The main guest is in when
    // checkinCount is larger than the number of escorts who are in. The first row number is
    // checkinCount itself, and an escort's is the length of presentDates.
    void guestRows_data() {
        QTest::addColumn<QByteArray>("guest");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("mainCheckedIn");
        QTest::addColumn<QStringList>("rowNames");
        QTest::addColumn<QList<qint64>>("rowCheckins");

        QTest::newRow("3 persons, 2 check-ins, 1 escort in: main guest in")
            << QByteArray(annaJson) << "Anna Beispiel" << true
            << QStringList{"Anna Beispiel", "Ben Beispiel", "Cleo Beispiel"}
            << QList<qint64>{2, 1, 0};
        // The single check-in is used up by escort E: 1 - 1 = 0 is left for the main guest, who is
        // out. The main row still shows the 1, because it carries the record's count and not the
        // remainder. E has no presentDates and shows 0 although checked in.
        QTest::newRow("3 persons, 1 check-in, 1 escort in: main guest out")
            << QByteArray(R"({"visitorCount": 3, "checkinCount": 1, "escortPersons": [
                {"firstName": "E", "checkedIn": true}, {"lastName": "F"}]})")
            << "No Guest Detail" << false << QStringList{"No Guest Detail", "E", "F"}
            << QList<qint64>{1, 0, 0};
        // An escort who has left again uses up no check-in, so the one that is counted falls to
        // the main guest.
        QTest::newRow("escort checked in and out counts as out")
            << QByteArray(R"({"visitorCount": 2, "checkinCount": 1, "escortPersons": [
                {"firstName": "E", "lastName": "G", "checkedIn": true, "checkedOut": true}]})")
            << "No Guest Detail" << true << QStringList{"No Guest Detail", "E G"}
            << QList<qint64>{1, 0};
        QTest::newRow("single person without check-in")
            << QByteArray(R"({"visitorCount": 1, "checkinCount": 0,
                "userAccount": {"firstName": "Bert", "lastName": "Muster"}})")
            << "Bert Muster" << false << QStringList{"Bert Muster"} << QList<qint64>{0};
        QTest::newRow("visitorCount 0 with a check-in")
            << QByteArray(R"({"visitorCount": 0, "checkinCount": 1,
                "userAccount": {"email": "x@example.org"}})")
            << "x@example.org" << true << QStringList{"x@example.org"} << QList<qint64>{1};
        // The label and the row name are built differently. The label leaves out the empty first
        // name, while the expanded row joins both names with a space as soon as the keys are
        // there, which gives " Muster".
        QTest::newRow("empty first name")
            << QByteArray(R"({"userAccount": {"firstName": "", "lastName": "Muster",
                "email": "m@example.org"}})")
            << "Muster" << false << QStringList{" Muster"} << QList<qint64>{0};
        QTest::newRow("only a first name")
            << QByteArray(R"({"userAccount": {"firstName": "Mia"}})") << "Mia" << false
            << QStringList{"Mia"} << QList<qint64>{0};
        // The label falls back to the e-mail, but the row name does not: two names that are
        // present and empty join to a single space. In the next row the names are missing
        // altogether, and both texts become "No Guest Detail".
        QTest::newRow("empty names fall back to the e-mail")
            << QByteArray(R"({"userAccount": {"firstName": "", "lastName": "",
                "email": "m@example.org"}})")
            << "m@example.org" << false << QStringList{" "} << QList<qint64>{0};
        QTest::newRow("no names, no e-mail")
            << QByteArray(R"({"checkinCount": 4, "userAccount": {}})") << "No Guest Detail" << true
            << QStringList{"No Guest Detail"} << QList<qint64>{4};
        QTest::newRow("no account, no counts")
            << QByteArray("{}") << "No Guest Detail" << false << QStringList{"No Guest Detail"}
            << QList<qint64>{0};
        // The rows come from the escort list and not from visitorCount, so a second person who is
        // only counted gets no row.
        QTest::newRow("visitorCount 2 without escort list")
            << QByteArray(R"({"visitorCount": 2, "checkinCount": 1})") << "No Guest Detail" << true
            << QStringList{"No Guest Detail"} << QList<qint64>{1};
    }

    void guestRows() {
        QFETCH(QByteArray, guest);
        QFETCH(QString, label);
        QFETCH(bool, mainCheckedIn);
        QFETCH(QStringList, rowNames);
        QFETCH(QList<qint64>, rowCheckins);

        const Guest record = guestFromJson(Json::parse(guest.toStdString()));
        QCOMPARE(guestRows::nameOrEmail(record), label);
        QCOMPARE(guestRows::isCheckedIn(record), mainCheckedIn);
        const QList<GuestListElement> rows = guestRows::of(record);
        QStringList names;
        QList<qint64> checkins;
        for (const GuestListElement &row : rows) {
            names.append(row.fullName);
            checkins.append(row.checkins);
            QVERIFY(!row.isSelected);
        }
        QCOMPARE(names, rowNames);
        QCOMPARE(checkins, rowCheckins);
        // The main guest comes first in the list, and its state must agree with isCheckedIn(). As
        // it is no escort, its escortNumber stays empty instead of being 0.
        QCOMPARE(rows.first().isCheckedIn, mainCheckedIn);
        QVERIFY(!rows.first().isEscort);
        QVERIFY(!rows.first().escortNumber);
    }

    // The number shown is the record's number plus one: 5 becomes 6 and 9 becomes 10. It is not
    // what goes to the server; buttons_data() expects Ben as 0 and Cleo as 1, their positions in
    // escortPersons.
    void escortRowsAreNumberedByNumberAndSentByPosition() {
        const QList<GuestListElement> rows = guestRows::of(guestFrom(annaJson));
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[1].isEscort && rows[2].isEscort);
        QCOMPARE(rows[1].escortNumber, std::optional<qint64>(6));
        QCOMPARE(rows[2].escortNumber, std::optional<qint64>(10));
        QVERIFY(rows[1].isCheckedIn);
        QVERIFY(!rows[2].isCheckedIn);
    }

    // Anna and Ben are in and Cleo is out, so each button can move only some of the three. The two
    // byte arrays are the lists expected in the request. "[]" is a list that is sent empty, while
    // an empty byte array in both columns means that the press is refused and nothing is sent.
    void buttons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QByteArray>("checkinGuests"); // empty: refused without a request
        QTest::addColumn<QByteArray>("checkoutGuests");

        const QByteArray cleo =
            R"([{"mainGuest":false,"escortPerson":true,"escortPersonNumber":1}])";
        // The main guest's entry carries null in both escort fields, where an escort's entry has
        // true and the position. Ben is 0 here although his record says number 5.
        const QByteArray annaAndBen =
            R"([{"mainGuest":true,"escortPerson":null,"escortPersonNumber":null},)"
            R"({"mainGuest":false,"escortPerson":true,"escortPersonNumber":0}])";
        QTest::newRow("Alle Einchecken")
            << QString("onCheckInAllPressed") << QList<int>{} << cleo << QByteArray("[]");
        // Anna is ticked but already in. The button for all takes everybody who is out, so Cleo is
        // sent although she has no tick.
        QTest::newRow("Alle Einchecken ignores ticks")
            << QString("onCheckInAllPressed") << QList<int>{0} << cleo << QByteArray("[]");
        QTest::newRow("Alle Auschecken")
            << QString("onCheckOutAllPressed") << QList<int>{2} << QByteArray("[]") << annaAndBen;
        // Ticks on Anna and Cleo: Anna is in already and is left out without a complaint. The
        // press is refused only when nobody remains, as in the rows with {0, 1} for a check-in and
        // {2} for a check-out.
        QTest::newRow("Auswahl Einchecken leaves out who is in")
            << QString("onCheckInSelectedPressed") << QList<int>{0, 2} << cleo << QByteArray("[]");
        QTest::newRow("Auswahl Auschecken")
            << QString("onCheckOutSelectedPressed") << QList<int>{0, 1, 2} << QByteArray("[]")
            << annaAndBen;
        QTest::newRow("Auswahl Einchecken without ticks")
            << QString("onCheckInSelectedPressed") << QList<int>{} << QByteArray() << QByteArray();
        QTest::newRow("Auswahl Einchecken of persons already in")
            << QString("onCheckInSelectedPressed") << QList<int>{0, 1} << QByteArray()
            << QByteArray();
        QTest::newRow("Auswahl Auschecken of a person who is out")
            << QString("onCheckOutSelectedPressed") << QList<int>{2} << QByteArray()
            << QByteArray();
    }

    // Presses one button on Anna's row and compares what the server received, or proves that it
    // received nothing.
    void buttons() {
        QFETCH(QString, button);
        QFETCH(QList<int>, ticks);
        QFETCH(QByteArray, checkinGuests);
        QFETCH(QByteArray, checkoutGuests);

        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson}));
        GuestDropdownState *anna = state->guests()->rowState(0);
        // Expanding comes before ticking, because each drawing of the page clears the ticks.
        anna->onSelectPressed();
        for (int row : ticks)
            anna->guestListElements()->setSelected(row, true);
        const bool refused = checkinGuests.isEmpty();
        if (!refused)
            f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", 200, "{}");

        // The handler is called by the name in the table; a misspelt name makes invokeMethod
        // return false and fails the test. On the same thread the call runs at once, so a refusal
        // is already visible in the next check.
        QVERIFY(QMetaObject::invokeMethod(anna, button.toLatin1().constData()));
        if (refused) {
            QVERIFY(state->showsError());
            QCOMPARE(state->errorMessage(),
                     QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt."));
            // One more round trip to the server shows that nothing was sent before it.
            state->onResetButtonPressed();
            QVERIFY(waitForSearch(state.get()));
            QVERIFY(f.requestsTo("/checkInOut").isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess(), 10000);
        QVERIFY(!state->showsError());
        // The prepared answer "{}" names no badge, so there is nothing to print.
        QCOMPARE(state->labelPath(), QString());
        const auto sent = f.requestsTo("/checkInOut");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].path, QByteArray("/apiExtern/events/visitors/reg-anna/checkInOut"));
        const QVariantMap body = SearchFixture::json(sent[0].body).toMap();
        QCOMPARE(body.value("checkinGuests"), SearchFixture::json(checkinGuests));
        QCOMPARE(body.value("checkoutGuests"), SearchFixture::json(checkoutGuests));
        // A badge is asked for in each request, also in one that only checks out.
        QCOMPARE(body.value("printLabels"), QVariant(true));
    }

    // A status above zero is answered with the row's body. The other values choose a fault: 0 no
    // server, -1 connection dropped, -2 untrusted certificate, -3 applied and then dropped, -4
    // answer cut short.
    void outcomes_data() {
        QTest::addColumn<int>("status"); // 0: no server to answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text"); // badge path or error message

        // No labelAsset and a labelAsset of null mean the same: a success without a badge.
        QTest::newRow("200 without badge") << 200 << QByteArray("{}") << true << QString();
        QTest::newRow("200 with null labelAsset")
            << 200 << QByteArray(R"({"labelAsset":null})") << true << QString();
        QTest::newRow("200 with badge")
            << 200 << QByteArray(R"({"labelAsset":{"defaultImagePath":"badges/reg-anna.pdf"}})")
            << true << "badges/reg-anna.pdf";
        QTest::newRow("400 with errorMessage")
            << 400 << QByteArray(R"({"errorType":"BLOCKED","errorMessage":"Gast ist gesperrt"})")
            << false << "Error: CheckInOut was unsuccessfull - Message: Gast ist gesperrt";
        QTest::newRow("403 without errorMessage")
            << 403 << QByteArray(R"({"errorType":"X"})") << false
            << "Error: CheckInOut was unsuccessfull - Message: Unbekannter Fehler";
        // The body decides before the status does: without a JSON object there is no message to
        // show, and the text says so. The next row gets the same text for an array, although its
        // status is 200.
        QTest::newRow("body that is no JSON") << 502 << QByteArray("<html>Bad Gateway</html>")
                                              << false << faultText::row::notAnObject;
        QTest::newRow("body that is a JSON array")
            << 200 << QByteArray("[]") << false << faultText::row::notAnObject;
        QTest::newRow("no answer") << 0 << QByteArray() << false << faultText::row::noAnswer;
        // Sent, but the answer is lost: the server may have applied it.
        QTest::newRow("connection dropped")
            << -1 << QByteArray() << false << faultText::row::answerLost;
        // From here the change has been made, from the row's side it looks just like the dropped
        // connection above. All three cases of a lost answer therefore share one text.
        QTest::newRow("applied, then connection closed")
            << -3 << QByteArray() << false << faultText::row::answerLost;
        QTest::newRow("answer cut short")
            << -4 << QByteArray() << false << faultText::row::answerLost;
        QTest::newRow("untrusted certificate")
            << -2 << QByteArray() << false << faultText::untrustedCertificate;
        // A message that is not a string is written out as text, so 42 appears as "42".
        QTest::newRow("400 with a number as errorMessage")
            << 400 << QByteArray(R"({"errorMessage":42})") << false
            << "Error: CheckInOut was unsuccessfull - Message: 42";
        // Written out, a deeply nested value would recurse once per level.
        QTest::newRow("400 with a deeply nested errorMessage")
            << 400
            << R"({"errorMessage":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
            << false << "Error: CheckInOut was unsuccessfull - Message: Unbekannter Fehler";
    }

    // Sends one check-in and compares the outcome the page shows with the row's text, which is the
    // badge's path after a success and the error message otherwise.
    void outcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, text);

        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson}));
        GuestDropdownState *anna = state->guests()->rowState(0);
        // Only the row gets the other context, and only after the page has loaded. The events and
        // the guests still come from the demo server, and the check-in alone meets the fault.
        if (status == 0)
            anna->setContext(f.unreachableContext.get());
        else if (status == -1)
            f.server.dropNextOnce("apiExtern/events/visitors/reg-anna/checkInOut");
        else if (status == -2)
            anna->setContext(f.untrustedContext.get());
        else if (status == -3)
            f.server.applyThenDropNextOnce("apiExtern/events/visitors/reg-anna/checkInOut");
        else if (status == -4)
            f.server.truncateNextOnce("apiExtern/events/visitors/reg-anna/checkInOut");
        else
            f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", status, body);
        anna->onSelectPressed();
        anna->onCheckInAllPressed();
        // Waits for either outcome, so that a wrong one fails in the comparison below with its
        // text instead of as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess() || state->showsError(), 10000);
        QCOMPARE(state->showsSuccess(), success);
        QCOMPARE(success ? state->labelPath() : state->errorMessage(), text);
        // For 0 and -2 the request never gets as far as the demo server's record. In the other
        // cases a second request would show here, and after a lost answer it could ask for a
        // change that has already been made.
        if (status != 0 && status != -2) // sent once, never again
            QCOMPARE(f.requestsTo("/checkInOut").size(), 1);
    }

    // The server answered 200: the guest is in (or out), only the badge cannot be printed.
    void unprintableBadgeIsASuccess_data() {
        // The rows cover a badge that is named but unusable: a path of the wrong kind, an asset of
        // the wrong kind, and an asset without a path. They all end as a success, with a grey
        // banner in place of the print button.
        QTest::addColumn<bool>("checkOut");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("banner");

        const QString in = QStringLiteral(
            "Der Gast wurde eingecheckt, aber das Namenschild kann nicht gedruckt werden: Die "
            "Antwort des Servers nennt kein gültiges Namenschild.");
        const QString out = QStringLiteral(
            "Der Gast wurde ausgecheckt, aber das Namenschild kann nicht gedruckt werden: Die "
            "Antwort des Servers nennt kein gültiges Namenschild.");
        QTest::newRow("path that is a number")
            << false << QByteArray(R"({"labelAsset":{"defaultImagePath":7}})") << in;
        QTest::newRow("labelAsset that is no object")
            << false << QByteArray(R"({"labelAsset":"badges/x.pdf"})") << in;
        QTest::newRow("labelAsset without a path")
            << false << QByteArray(R"({"labelAsset":{"id":"b-1"}})") << in;
        // A labelAsset with a null path differs from a labelAsset that is null: the first
        // announces a badge and fails to name it, the second says that there is none and causes no
        // banner.
        QTest::newRow("check-out, path null")
            << true << QByteArray(R"({"labelAsset":{"defaultImagePath":null}})") << out;
    }

    void unprintableBadgeIsASuccess() {
        QFETCH(bool, checkOut);
        QFETCH(QByteArray, body);
        QFETCH(QString, banner);

        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson}));
        // The banners belong to the shared fixture. A spy made here counts only what this row
        // causes.
        QSignalSpy banners(&f.snackbarManager, &SnackbarManagerState::bannerRequested);
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", 200, body);
        if (checkOut)
            anna->onCheckOutAllPressed();
        else
            anna->onCheckInAllPressed();
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess() || state->showsError(), 10000);
        QVERIFY(state->showsSuccess());
        QVERIFY(!state->showsError());
        QCOMPARE(state->labelPath(), QString()); // no "Namenschild drucken"
        QTRY_COMPARE(banners.size(), 1);
        QCOMPARE(banners.first().at(0).toString(), banner);
        QCOMPARE(banners.first().at(1).toBool(), false); // grey
        QCOMPARE(f.requestsTo("/checkInOut").size(), 1);
    }

    // While a row's check-in/out is on its way its buttons send nothing: the first answer decides
    // the outcome (a second "Alle Einchecken" would be refused by the server once everyone is in).
    void secondPressWhilePendingSendsNothing_data() {
        QTest::addColumn<QString>("second"); // the handler pressed while the first is on its way
        QTest::addColumn<bool>("madeAnew");  // a new search makes the row anew in between

        QTest::newRow("same button") << QString("onCheckInAllPressed") << false;
        QTest::newRow("the opposite button") << QString("onCheckOutAllPressed") << false;
        // Would otherwise be refused at once with "Fehler: Gast bereits ein oder ausgecheckt."
        QTest::newRow("selection without ticks") << QString("onCheckInSelectedPressed") << false;
        QTest::newRow("row made anew by a search") << QString("onCheckInAllPressed") << true;
    }

    // Holds the first answer back at the server, presses again, and then lets the answer go. The
    // page must show one outcome and the server must have seen one request.
    void secondPressWhilePendingSendsNothing() {
        QFETCH(QString, second);
        QFETCH(bool, madeAnew);

        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson}));
        QSignalSpy banners(&f.snackbarManager, &SnackbarManagerState::bannerRequested);
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", 200, "{}");
        // Works together with the answer prepared above: the server takes the request but keeps
        // its reply until releaseHeld(). The time in between lasts exactly as long as the test
        // needs and depends on no delay.
        f.server.holdNextOnce("apiExtern/events/visitors/reg-anna/checkInOut");
        QVERIFY(!anna->isPending());
        anna->onCheckInAllPressed();
        // Pending is set within the press itself. If it were set later, a second press in the same
        // turn of the event loop would still get through.
        QVERIFY(anna->isPending());
        QCOMPARE(anna->pendingAction(), int(GuestDropdownState::CheckInAll));
        QCOMPARE(anna->pendingText(), QStringLiteral("Wird gesendet …"));
        // Once the server holds the request, the first press has really been sent, and the second
        // cannot be mistaken for it.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 1, 10000);

        GuestDropdownState *pressed = anna;
        if (madeAnew) {
            QVERIFY(showGuests(state.get(), {annaJson}));
            pressed = state->guests()->rowState(0);
            // A different object stands for the same guest, and it is pending from the start. The
            // lock follows the guest and not the row object; otherwise a new search would free the
            // buttons while the request is still on its way.
            QVERIFY(pressed != anna);
            pressed->onSelectPressed();
            QVERIFY(pressed->isPending());
            QCOMPARE(pressed->pendingAction(), int(GuestDropdownState::CheckInAll));
        }
        QVERIFY(QMetaObject::invokeMethod(pressed, second.toLatin1().constData()));
        // The count covers requests sent by this row object. The new row has sent none and shows 0
        // while isPending() is true; the old one shows its single request.
        QCOMPARE(pressed->pendingRequests(), madeAnew ? 0 : 1);
        QVERIFY(!state->showsError() && !state->showsSuccess());

        f.server.releaseHeld();
        if (madeAnew) {
            // The search made after the press owns the view: the outcome comes as a banner.
            QTRY_COMPARE_WITH_TIMEOUT(banners.size(), 1, 10000);
            QCOMPARE(banners.first().at(0).toString(),
                     QStringLiteral("Erfolgreich eingecheckt: Anna Beispiel"));
            QVERIFY(!state->showsSuccess());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess(), 10000);
            // The outcome is told in one place only: in the page's view, or in a banner once a
            // later search has taken over the view.
            QVERIFY(banners.isEmpty());
        }
        QVERIFY(!state->showsError());
        QVERIFY(!pressed->isPending());
        QCOMPARE(pressed->pendingText(), QString());
        // One more round trip to the server shows that nothing else was sent before it.
        state->onSearchSubmitted();
        QVERIFY(waitForSearch(state.get()));
        QCOMPARE(f.requestsTo("/checkInOut").size(), 1);
    }

    // A request still unanswered after the row's patience: the row says that the server has not
    // answered yet and that it waits on; nothing is cut off, and the answer is reported.
    void slowAnswerIsAwaitedAndReported_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // empty: a success
        QTest::newRow("success") << 200 << QString();
        QTest::newRow("refusal")
            << 400 << "Error: CheckInOut was unsuccessfull - Message: Gast ist gesperrt";
    }

    // The answer is held until the slow notice has appeared. Then it is released and has to be
    // reported like a prompt one, without a second request.
    void slowAnswerIsAwaitedAndReported() {
        QFETCH(int, status);
        QFETCH(QString, error);

        auto state = startedState();
        QVERIFY(state);
        // With a patience of 0 ms the notice is due as soon as the event loop runs, so the test
        // need not sit out the normal delay.
        state->setSlowAfterMs(0);
        QVERIFY(showGuests(state.get(), {annaJson}));
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        QSignalSpy pendingChanged(anna, &GuestDropdownState::pendingChanged);
        f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", status,
                                 R"({"errorMessage":"Gast ist gesperrt"})");
        f.server.holdNextOnce("apiExtern/events/visitors/reg-anna/checkInOut");
        anna->onCheckOutAllPressed();
        QTRY_COMPARE_WITH_TIMEOUT(anna->pendingText(),
                                  QStringLiteral("Der Server hat noch nicht geantwortet. Seine "
                                                 "Antwort wird abgewartet und gemeldet, sobald "
                                                 "sie kommt."),
                                  10000);
        // The text changes while the row stays pending, so the view learns of it only through this
        // signal.
        QVERIFY(!pendingChanged.isEmpty());
        QCOMPARE(anna->pendingAction(), int(GuestDropdownState::CheckOutAll));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 1, 10000);
        QVERIFY(!state->showsSuccess() && !state->showsError());

        f.server.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess() || state->showsError(), 10000);
        QCOMPARE(state->showsError(), !error.isEmpty());
        QCOMPARE(state->errorMessage(), error);
        QVERIFY(!anna->isPending());
        QCOMPARE(f.requestsTo("/checkInOut").size(), 1);
    }

    // In a path, ".." means one level up: "visitors/../checkInOut" would resolve to "checkInOut"
    // and reach another address. Such an id must therefore stop the request before it is sent,
    // with a text that names the cause.
    void unsendableGuestIdNamesItsCause() {
        auto state = startedState();
        QVERIFY(state);
        // Drops the searches of startedState(), so that the one request counted at the end is the
        // search made by showGuests().
        f.server.clearRequests();
        QVERIFY(showGuests(state.get(), {R"({"id":"..","visitorCount":1,"checkinCount":0})"}));
        GuestDropdownState *row = state->guests()->rowState(0);
        row->onSelectPressed();
        row->onCheckInAllPressed();
        QTRY_VERIFY_WITH_TIMEOUT(state->showsError(), 10000);
        QCOMPARE(state->errorMessage(), faultText::row::unsendableId);
        QVERIFY(f.requestsTo("/checkInOut").isEmpty());
        QCOMPARE(f.server.requests().size(), 1); // the search only
    }

    void deeplyNestedGuestInSearchAnswer() {
        auto state = startedState();
        QVERIFY(state);
        // Nothing may recurse once per level of an answer: 100,000 levels overflow the stack.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        // The nesting sits inside presentDates, a list whose entries are counted for the row. The
        // text is put together by hand, so the test itself builds no nested value.
        const QByteArray guest = R"({"id":"reg-deep","visitorCount":2,"checkinCount":0,)"
                                 R"("escortPersons":[{"number":0,"presentDates":)" +
                                 deep + "}]}";
        f.server.respondNextOnce("apiExtern/events/evt-2f9c41/visitors/search", 200,
                                 R"({"items":[)" + guest + "]}");
        state->onSearchSubmitted();
        QVERIFY(waitForSearch(state.get()));
        QCOMPARE(state->guests()->count(), 1);
        GuestDropdownState *row = state->guests()->rowState(0);
        row->onSelectPressed();
        // The outermost list holds a single entry, however deep that goes, and counts as one
        // check-in.
        QCOMPARE(row->guestListElements()->elements().at(1).checkins, 1);
        QCOMPARE(row->guestVariant().value<Guest>(), row->guest());
    }

    // Two searches overlap and the older one is answered last. Its guests must not replace those
    // of the newer search.
    void lateSearchAnswerIsDropped() {
        auto state = startedState();
        QVERIFY(state);
        // The search for "Müller" is answered after the one for "Weiß" that followed it.
        f.server.delayNextOnce("apiExtern/events/evt-2f9c41/visitors/search", 300);
        state->setSearchText(QStringLiteral("Müller"));
        // A QCoro task begins to run when it is called, so this search is on its way before the
        // text changes. The test relies on loadGuests() taking the text before it first suspends.
        // The task is kept in order to await its late end further down.
        QCoro::Task<void> first = state->loadGuests();
        state->setSearchText(QStringLiteral("Weiß"));
        awaitTask(state->loadGuests());
        QStringList shown;
        for (const Guest &guest : state->guests()->guests())
            shown.append(guestRows::nameOrEmail(guest));
        QVERIFY(shown.contains(QStringLiteral("Zoë Weiß")));

        // Only after this has the delayed answer been handled; comparing the guests earlier would
        // prove nothing.
        awaitTask(std::move(first));
        // The first search from startedState() plus the two made here. The older one was sent and
        // answered, and its result was left unused.
        QCOMPARE(f.requestsTo("/visitors/search").size(), 3);
        QStringList after;
        for (const Guest &guest : state->guests()->guests())
            after.append(guestRows::nameOrEmail(guest));
        QCOMPARE(after, shown);
    }

    void rowOutcomeFeedback_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("sound"); // -1: nothing stored, else 0 or 1
        QTest::addColumn<int>("tint");
        QTest::addColumn<QStringList>("sounds");
        QTest::addColumn<QStringList>("tints");

        QTest::newRow("success") << 200 << -1 << -1 << QStringList{"success"}
                                 << QStringList{"green"};
        QTest::newRow("refusal") << 400 << -1 << -1 << QStringList{"failure"} << QStringList{"red"};
        QTest::newRow("nothing to change")
            << 0 << -1 << -1 << QStringList{"failure"} << QStringList{"red"};
        // Sound and tint are switched separately: with one of them off, the other is still
        // expected.
        QTest::newRow("sound off") << 200 << 0 << 1 << QStringList{} << QStringList{"green"};
        QTest::newRow("tint off") << 400 << 1 << 0 << QStringList{"failure"} << QStringList{};
    }

    // Stores the settings, causes one outcome on Anna's row and compares the recorded sounds and
    // tints. Status 0 stands for a press without ticks, which is refused at once without a request
    // and still counts as a failure to be heard and seen.
    void rowOutcomeFeedback() {
        QFETCH(int, status);
        QFETCH(int, sound);
        QFETCH(int, tint);
        QFETCH(QStringList, sounds);
        QFETCH(QStringList, tints);

        ScanFeedbackSettingsService settings(f.services());
        // 0 stores "off" and the other values store "on". Both settings are stored before the page
        // starts, and the tasks are awaited so that the outcome cannot overtake them.
        awaitTask(settings.setResultSound(sound != 0));
        awaitTask(settings.setResultTint(tint != 0));
        auto state = startedState();
        QVERIFY(state);
        testing::FeedbackRecorder recorder(state->feedback());
        QVERIFY(showGuests(state.get(), {annaJson}));
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        if (status == 0) {
            anna->onCheckOutSelectedPressed(); // nobody ticked
        } else {
            f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", status,
                                     R"({"errorMessage":"Gast ist gesperrt"})");
            anna->onCheckInAllPressed();
        }
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess() || state->showsError(), 10000);
        // The feedback may come after the outcome is on screen, so the total is awaited first: 1 +
        // 1 = 2 with both on, 0 + 1 = 1 with the sound off. The lists are compared after that,
        // each with its own entries.
        QTRY_COMPARE(recorder.sounds.size() + recorder.tints.size(), sounds.size() + tints.size());
        QCOMPARE(recorder.sounds, sounds);
        QCOMPARE(recorder.tints, tints);
        // The store outlives this row, and later tests expect to hear and see results, so both are
        // switched on again.
        awaitTask(settings.setResultSound(true));
        awaitTask(settings.setResultTint(true));
    }

    // Three ways for the page to move on while Anna's request is under way: a new search, another
    // event, and a check-in on another row. In each the outcome has to name Anna, because her row
    // may no longer be what the user is looking at.
    void lateRowOutcomeIsABanner_data() {
        QTest::addColumn<QString>("overtakenBy");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("isError");

        QTest::newRow("success, then a search")
            << "search" << 200 << QByteArray(R"({"labelAsset":{"defaultImagePath":"a.pdf"}})")
            << "Erfolgreich eingecheckt: Anna Beispiel" << false;
        QTest::newRow("refusal, then another event")
            << "event" << 400 << QByteArray(R"({"errorMessage":"Gast ist gesperrt"})")
            << "Fehler bei Anna Beispiel: Error: CheckInOut was unsuccessfull - Message: Gast ist "
               "gesperrt"
            << true;
        QTest::newRow("error page, then another row's check-in")
            << "row" << 502 << QByteArray("<html>Bad Gateway</html>")
            << "Fehler bei Anna Beispiel: " + faultText::row::notAnObject << true;
    }

    void lateRowOutcomeIsABanner() {
        QFETCH(QString, overtakenBy);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, banner);
        QFETCH(bool, isError);

        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson, bertJson}));
        QSignalSpy banners(&f.snackbarManager, &SnackbarManagerState::bannerRequested);
        testing::FeedbackRecorder recorder(state->feedback());
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", status, body);
        anna->onCheckInAllPressed();
        // Made before any of the three branches, so the one wait near the end serves them all: the
        // search and the event reset the model directly, the row branch through the reset button.
        QSignalSpy searched(state->guests(), &QAbstractItemModel::modelReset);
        // Before Anna's answer can arrive, the screen moves on.
        if (overtakenBy == QLatin1String("search")) {
            state->onSearchSubmitted();
        } else if (overtakenBy == QLatin1String("event")) {
            state->onEventSelectionChanged(QStringLiteral("evt-5b17d3"));
        } else {
            f.server.respondNextOnce("apiExtern/events/visitors/reg-bert/checkInOut", 200, "{}");
            GuestDropdownState *bert = state->guests()->rowState(1);
            bert->onSelectPressed();
            bert->onCheckInAllPressed();
        }
        // The banner must come first and must not touch the page's view. An error view at this
        // point would be read as the outcome of whatever replaced Anna's request.
        QTRY_COMPARE_WITH_TIMEOUT(banners.size(), 1, 10000);
        QCOMPARE(banners.first().at(0).toString(), banner);
        QCOMPARE(banners.first().at(1).toBool(), isError);
        QVERIFY(!state->showsError());
        if (overtakenBy == QLatin1String("row")) {
            // Bert's press came last, so his outcome takes the view while Anna's becomes the
            // banner. The reset then leaves the success view and starts the search that is awaited
            // below.
            QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess(), 10000); // Bert's outcome
            state->onResetButtonPressed();
        } else {
            QVERIFY(!state->showsSuccess());
        }
        // The first row's answer does name a badge, a.pdf. As the outcome arrived late, the path
        // must not appear on the page.
        QCOMPARE(state->labelPath(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!searched.isEmpty(), 10000);
        // Counted again after the search has ended, in case a second banner followed the first.
        QCOMPARE(banners.size(), 1);
        // Anna's outcome, told late, has neither sound nor tint: they would be taken for the
        // outcome on screen.
        const QStringList shown =
            overtakenBy == QLatin1String("row") ? QStringList{"success"} : QStringList{};
        QCOMPARE(recorder.sounds, shown);
    }

    void expiredTokenInCheckInStartsSessionCheck() {
        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson}));
        // Loading the page already asked for the event list once. With the record cleared, the one
        // request counted at the end is the session check, which uses the same endpoint.
        f.server.clearRequests();
        f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", 401,
                                 R"({"error":"invalid_token","error_description":"expired"})");
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        anna->onCheckInAllPressed();
        QTRY_VERIFY_WITH_TIMEOUT(state->showsError(), 10000);
        QCOMPARE(state->errorMessage(),
                 QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen"));
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo("apiExtern/events/search").size(), 1, 10000);
    }

    // Leaves the success view and expects the guest list as it was: the same event, the same text
    // in the field, and Anna still expanded although the search brings new rows.
    void backToGuestListRepeatsTheSearch() {
        auto state = startedState();
        QVERIFY(state);
        state->setSearchText(QStringLiteral("Müller"));
        QVERIFY(showGuests(state.get(), {annaJson, bertJson}));
        state->guests()->rowState(0)->onSelectPressed();
        f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", 200,
                                 R"({"labelAsset":{"defaultImagePath":"badges/a.pdf"}})");
        state->guests()->rowState(0)->onCheckInAllPressed();
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess(), 10000);
        QCOMPARE(state->labelPath(), QStringLiteral("badges/a.pdf"));

        state->onResetButtonPressed();
        // The view is cleared at once and not only when the search is answered, so an old outcome
        // or badge never stands beside new guests.
        QVERIFY(!state->showsSuccess() && !state->showsError());
        QCOMPARE(state->labelPath(), QString());
        QVERIFY(waitForSearch(state.get()));
        const auto search = f.requestsTo("/visitors/search").last();
        QCOMPARE(search.path, QByteArray("/apiExtern/events/evt-2f9c41/visitors/search"));
        QCOMPARE(SearchFixture::json(search.body).toMap().value("name"), QVariant("Müller"));
        QCOMPARE(state->searchText(), QStringLiteral("Müller"));
        QCOMPARE(state->expandedGuestId(), QStringLiteral("reg-anna"));
    }

    // Uses the demo server's own answers from the check-in to the badge's PDF. The guest may have
    // been checked in or not by then, so the test tries a check-out first and falls back to a
    // check-in.
    void printsTheBadgeOfARealCheckIn() {
        auto state = startedState();
        QVERIFY(state);
        state->setSearchText(QStringLiteral("stadtwerke"));
        state->onSearchSubmitted();
        QVERIFY(waitForSearch(state.get()));
        QCOMPARE(state->guests()->count(), 1);
        GuestDropdownState *row = state->guests()->rowState(0);
        row->onSelectPressed();
        row->onCheckOutAllPressed();
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess() || state->showsError(), 10000);
        if (state->showsError()) { // nobody was checked in yet: check everyone in instead
            state->onResetButtonPressed();
            QVERIFY(waitForSearch(state.get()));
            // The search after the reset has replaced the rows, so the row is fetched again
            // instead of using `row`.
            state->guests()->rowState(0)->onCheckInAllPressed();
            QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess(), 10000);
        }
        QVERIFY(!state->labelPath().isEmpty());

        // The print service keeps its list for the whole run, so only the increase by one says
        // something about this press.
        const qsizetype printedBefore = f.printService.printed.size();
        state->onPrintLabelButtonPressed();
        QTRY_COMPARE_WITH_TIMEOUT(f.printService.printed.size(), printedBefore + 1, 10000);
        QVERIFY(f.printService.printed.last().first.startsWith("%PDF"));
        QCOMPARE(f.printService.printed.last().second, QStringLiteral("Document"));
        const auto download = f.server.requests().last();
        QCOMPARE(download.method, QByteArray("GET"));
        // The download of the badge carries no access token, unlike a request made in the user's
        // name.
        QVERIFY(download.header("authorization").isEmpty());
        // The success view stays as it was.
        QVERIFY(state->showsSuccess());
        QVERIFY(!state->labelPath().isEmpty());
    }

    // A success and an error can stand together, as neither call clears the other. One reset has
    // to remove both along with their texts, or the second would come to light after the first was
    // closed.
    void bothOutcomesAtOnceAreClearedTogether() {
        auto state = startedState();
        QVERIFY(state);
        state->showSuccess(QStringLiteral("badges/a.pdf"));
        state->showError(QStringLiteral("spät"));
        QVERIFY(state->showsSuccess() && state->showsError());
        state->onResetButtonPressed();
        QVERIFY(!state->showsSuccess() && !state->showsError());
        QVERIFY(state->errorMessage().isEmpty() && state->labelPath().isEmpty());
        QVERIFY(waitForSearch(state.get()));
    }

    // Four ways to get no usable event list, among them an answer with status 200 whose event has
    // fields of the wrong kind. They share one message on the page.
    void failedEventListOffersReloadAndChecksSession_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error page") << 500 << QByteArray("<!doctype html><p>down</p>");
        QTest::newRow("error object without items")
            << 401 << QByteArray(R"({"error":"invalid_token"})");
        QTest::newRow("an event of the wrong kinds")
            << 200 << QByteArray(R"({"items":[{"id":"e","sortOrder":10}]})");
        QTest::newRow("no answer") << 0 << QByteArray();
    }

    // Each failure is followed by a session check on the event list endpoint. The demo server
    // therefore sees two requests, the list and the check, or only the check when the page's own
    // request had no server to reach. After that the reload button has to bring the page back to
    // normal.
    void failedEventListOffersReloadAndChecksSession() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto state = makeState();
        if (status == 0)
            state->setContext(f.unreachableContext.get());
        else
            f.server.respondNextOnce(eventsPath, status, body);

        QSignalSpy updated(state.get(), &SearchPageState::stateChanged);
        state->start();
        QVERIFY(updated.wait(10000));
        QVERIFY(state->showsError());
        QCOMPARE(state->errorMessage(), QStringLiteral("Keine gültigen Events gefunden!"));
        QVERIFY(state->eventItems().isEmpty());
        QVERIFY(!state->hasEvents());
        // The session check probes the token on the event list endpoint.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(eventsPath).size(), status == 0 ? 1 : 2, 10000);

        state->setContext(f.context());
        QSignalSpy searched(state->guests(), &QAbstractItemModel::modelReset);
        // The error is gone as soon as the button is pressed; events and guests follow when their
        // answers arrive, and the first current event is chosen as at a normal start.
        state->onReloadEventsButtonPressed();
        QVERIFY(!state->showsError());
        QVERIFY(state->errorMessage().isEmpty());
        QVERIFY(searched.wait(10000));
        QCOMPARE(state->selectedEventId(), QStringLiteral("evt-2f9c41"));
        QVERIFY(state->guests()->count() > 0);
    }

    // A failed search takes the old guests away, so that they are not read as its result. The page
    // keeps the search view and does not switch to the error view.
    void failedSearchEmptiesResultsAndChecksSession() {
        auto state = startedState();
        QVERIFY(state);
        QVERIFY(state->guests()->count() > 0);
        f.server.clearRequests();
        f.server.respondNextOnce("apiExtern/events/evt-2f9c41/visitors/search", 401,
                                 R"({"error":"invalid_token"})");
        state->onSearchSubmitted();
        QVERIFY(waitForSearch(state.get()));
        QCOMPARE(state->guests()->count(), 0);
        QVERIFY(!state->showsError());
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(eventsPath).size(), 1, 10000);
    }

    // "Keine Gäste gefunden" is a server's answer without guests; a search that got no answer to
    // show says why, and the next answered search shows its results again.
    void failedSearchSaysWhy_data() {
        QTest::addColumn<int>("fault"); // a status, or 0: no server, -1: connection dropped,
                                        // -2: untrusted certificate
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");

        const QString failed = QStringLiteral("Die Suche ist fehlgeschlagen. ");
        QTest::newRow("no server")
            << 0 << QByteArray() << failed + QStringLiteral("Keine Verbindung zum Server.");
        QTest::newRow("untrusted certificate")
            << -2 << QByteArray()
            << failed + QStringLiteral("Keine sichere Verbindung zum Server: Sein Zertifikat ist "
                                       "nicht vertrauenswürdig. Es wurde nichts gesendet.");
        QTest::newRow("connection dropped")
            << -1 << QByteArray()
            << failed + QStringLiteral("Die Verbindung zum Server brach ab, bevor seine Antwort "
                                       "vollständig war.");
        QTest::newRow("error page of a gateway")
            << 502 << QByteArray("<html>Bad Gateway</html>")
            << failed + QStringLiteral("Der Server meldet einen Fehler (Status 502).");
        QTest::newRow("error object of a server error")
            << 503 << QByteArray(R"({"errorType":"UNAVAILABLE"})")
            << failed + QStringLiteral("Der Server meldet einen Fehler (Status 503).");
        // Only the 5xx rows name their status in the text. A 401 is an answer the search cannot
        // use and gets the general wording, while the session check deals with the token.
        QTest::newRow("expired session")
            << 401 << QByteArray(R"({"error":"invalid_token"})")
            << failed + QStringLiteral("Unerwartete Antwort vom Server.");
    }

    void failedSearchSaysWhy() {
        QFETCH(int, fault);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);

        auto state = startedState();
        QVERIFY(state);
        QVERIFY(state->guests()->count() > 0);
        QCOMPARE(state->searchFailure(), QString());
        const QByteArray search = "apiExtern/events/evt-2f9c41/visitors/search";
        // The page's context is exchanged only after a successful start, so there are guests on
        // screen that the failed search has to remove.
        if (fault == 0)
            state->setContext(f.unreachableContext.get());
        else if (fault == -1)
            f.server.dropNextOnce(search);
        else if (fault == -2)
            state->setContext(f.untrustedContext.get());
        else
            f.server.respondNextOnce(search, fault, body);
        state->onSearchSubmitted();
        // The model is reset even when no server was reached, so this wait ends for each of the
        // faults.
        QVERIFY(waitForSearch(state.get()));
        QCOMPARE(state->guests()->count(), 0);
        QCOMPARE(state->searchFailure(), text);
        QVERIFY(!state->showsError());

        // A server's answer without guests is no failure.
        state->setContext(f.context());
        // A name that finds nobody gives an empty list with status 200. The text of the failure
        // before it has to vanish, or an honest "no guests" would look like another fault.
        state->setSearchText(QStringLiteral("niemand-mit-diesem-namen"));
        state->onSearchSubmitted();
        QVERIFY(waitForSearch(state.get()));
        QCOMPARE(state->guests()->count(), 0);
        QCOMPARE(state->searchFailure(), QString());
    }

    // Causes the demo server cannot bring about, named as the connection texts of every screen.
    void searchFailureOfEachKind_data() {
        QTest::addColumn<std::exception_ptr>("fault");
        QTest::addColumn<QString>("text");

        const QString failed = QStringLiteral("Die Suche ist fehlgeschlagen. ");
        // The text is chosen by the kind of the exception. The message inside, here "elsewhere",
        // is a detail that does not reach the user, as the "?" of the last row does not either.
        QTest::newRow("redirect to another address")
            << std::make_exception_ptr(
                   RedirectFailure(RedirectFailure::Kind::otherOrigin, QStringLiteral("elsewhere")))
            << failed + QStringLiteral("Der Server leitete die Anfrage an eine andere Adresse "
                                       "weiter. Dorthin wurde nichts gesendet.");
        QTest::newRow("redirect loop")
            << std::make_exception_ptr(
                   RedirectFailure(RedirectFailure::Kind::tooMany, QStringLiteral("loop")))
            << failed + QStringLiteral("Der Server leitete die Anfrage immer wieder weiter "
                                       "(Weiterleitungsschleife).");
        QTest::newRow("unreadable store")
            << std::make_exception_ptr(StoreFailure(QStringLiteral("locked")))
            << failed + QStringLiteral("Die gespeicherten Daten der App konnten nicht gelesen "
                                       "werden. Es wurde nichts gesendet.");
        QTest::newRow("unsendable event id")
            << std::make_exception_ptr(InvalidRequestFailure(QStringLiteral("..")))
            << failed + QStringLiteral("Die ID des gewählten Events kann nicht an den Server "
                                       "gesendet werden. Es wurde nichts gesendet.");
        QTest::newRow("something else")
            << std::make_exception_ptr(std::runtime_error("?"))
            << failed + QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
    }

    // describeSearchFailure() is static and needs neither a page nor a server, so faults the demo
    // server cannot produce can be handed over directly.
    void searchFailureOfEachKind() {
        QFETCH(std::exception_ptr, fault);
        QFETCH(QString, text);
        QCOMPARE(SearchPageState::describeSearchFailure(fault), text);
    }

    // The page is not even started, so no event is chosen. The search goes out with an empty id,
    // which leaves two slashes in a row in the path, and ends with an empty list.
    void searchWithoutEventWhileEventsLoad() {
        auto state = makeState();
        QSignalSpy searched(state->guests(), &QAbstractItemModel::modelReset);
        state->onSearchSubmitted();
        QVERIFY(searched.wait(10000));
        QCOMPARE(f.requestsTo("/visitors/search").first().path,
                 QByteArray("/apiExtern/events//visitors/search"));
        QCOMPARE(state->guests()->count(), 0);
    }

    // Destroys the page with a check-in, a search and a reload under way. Three searches are
    // expected at the server: the one of startedState(), the one of showGuests() and the submit
    // made here.
    void pageGoneWhileRequestsArePending() {
        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson}));
        state->guests()->rowState(0)->onSelectPressed();
        state->guests()->rowState(0)->onCheckInAllPressed();
        state->onSearchSubmitted();
        state->onReloadEventsButtonPressed();
        state.reset();
        // The answers arrive after the page is gone and touch nothing.
        QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo("/checkInOut").size() == 1 &&
                                     f.requestsTo("/visitors/search").size() >= 3,
                                 10000);
        // Leaves the event loop running for a while, so that late answers are handled now. Code
        // that still used the destroyed page would do so here, inside the test.
        QTest::qWait(100);
    }

    // The guests are exchanged directly in the model and not by a search, so nothing has taken
    // over the page's view. The outcome of the vanished row therefore appears there as a success
    // and not as a banner.
    void rowReplacedWhilePendingStillReports() {
        auto state = startedState();
        QVERIFY(state);
        QVERIFY(showGuests(state.get(), {annaJson}));
        GuestDropdownState *anna = state->guests()->rowState(0);
        anna->onSelectPressed();
        f.server.respondNextOnce("apiExtern/events/visitors/reg-anna/checkInOut", 200, "{}");
        anna->onCheckInAllPressed();
        QCOMPARE(anna->pendingRequests(), 1);
        // New results replace the row before its answer arrives.
        state->guests()->setGuests({guestFrom(bertJson)});
        QTRY_VERIFY_WITH_TIMEOUT(state->showsSuccess(), 10000);
    }
};

// Runs with a core application only, so nothing in this class may need a window or a widget.
QTEST_GUILESS_MAIN(TestSearchPageState)
#include "tst_search_page_state.moc"
