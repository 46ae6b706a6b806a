/*
 * Tests the check-in page's state against a test server, from the scanned text through the ticket
 * lookup and the choice of guests to the check-in/out request and what the page then shows. A test
 * first prepares the server's next answers, delays or dropped connections, then scans or presses
 * buttons, and finally compares the page's view flags, the requests the server recorded and the
 * banners. Awaiting a scan covers its lookup but not the check-in/out that may follow, whose
 * outcome must be waited for separately. Where scans overlap, the view belongs to the newest
 * action and an older one reports through a banner.
 */
#include "checkin_fixture.h"
#include "fault_texts.h"
#include "guest_rows.h"
#include "services/domain_service.h"
#include "services/scan_feedback_settings_service.h"
#include "support/feedback_recorder.h"
#include "json/json.h"

#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <limits>

using namespace tallivo;
using namespace tallivo::checkin_test;

namespace {

// Prepared answers are keyed by the path without its leading slash; recorded requests carry the
// slash.
const QByteArray visitorPath = "apiExtern/events/visitors/T1/checkin";
// Differs from the lookup path in the capital I, which is why a search for "/checkin" does not
// count check-in/out requests.
const QByteArray checkInOutPath = "apiExtern/events/visitors/T1/checkInOut";
// Stands before failures of the lookup. Failures of a check-in/out, and refusals because nobody is
// left to process, are shown without it.
const QString prefix = QStringLiteral("Kein gültiges Ticket gefunden: ");
// After a check-in/out that was sent but got no answer that can be judged.
const QString unknownOutcome =
    QStringLiteral(" Ob der Gast ein- oder ausgecheckt wurde, ist unbekannt: Bitte im Tab SEARCH "
                   "prüfen, bevor das Ticket nochmal gescannt wird.");

// Main guest not checked in; escorts numbered 5 (checked in) and 9 (not checked in).
QByteArray registrationJson(const char *visitorCount, bool mainCheckedIn = false,
                            bool escort9CheckedIn = false) {
    // visitorCount is pasted in as raw JSON, so "0" and "-1" become numbers; a null pointer leaves
    // the field out altogether.
    QByteArray body = R"({"firstName":"Anna","lastName":"Beispiel","email":"anna@example.org",)"
                      R"("eventInternalNote":"Loge 3","internalNote":"Stammgast",)";
    if (visitorCount)
        body += QByteArray(R"("visitorCount":)") + visitorCount + ",";
    // The numbers 5 and 9 differ on purpose from the positions 0 and 1. Requests name an escort by
    // position, so the one numbered 9 is expected as E1; a request that sent the number instead
    // would show as E9.
    body +=
        QByteArray(R"("mainGuestCheckedIn":)") + (mainCheckedIn ? "true" : "false") +
        R"(,"mainGuestPresentDates":[1,2],"escortPersons":[)"
        R"({"number":5,"firstName":"Ben","lastName":"Beispiel","checkedIn":true,"presentDates":[1]},)"
        R"({"number":9,"firstName":"Cleo","lastName":"Beispiel","checkedIn":)" +
        (escort9CheckedIn ? "true" : "false") + "}]}";
    return body;
}

// The sent list in a short form: "M" for the main guest, "E<position>" for an escort.
QString shortForm(const nlohmann::ordered_json &list) {
    // Compares exact text: ordered_json keeps the order of the keys, so a missing, additional or
    // reordered field matches neither form.
    QStringList items;
    for (const auto &item : list) {
        const std::string dump = item.dump();
        if (dump == R"({"mainGuest":true,"escortPerson":null,"escortPersonNumber":null})") {
            items.append(QStringLiteral("M"));
            continue;
        }
        // The default of null covers an item without this key, which then falls through to the raw
        // dump.
        const auto number = item.value("escortPersonNumber", nlohmann::ordered_json());
        if (number.is_number_integer() &&
            dump == R"({"mainGuest":false,"escortPerson":true,"escortPersonNumber":)" +
                        number.dump() + "}") {
            items.append(QStringLiteral("E") + QString::number(number.get<int>()));
            continue;
        }
        // An item of unexpected shape goes into the result in full, so the failed comparison shows
        // what was sent.
        items.append(QString::fromStdString(dump));
    }
    return items.join(QLatin1Char(','));
}

// "in=M,E1 out=E0" for the one check-in/out request sent, "none" when there was none.
QString sentLists(const CheckInFixture &fixture) {
    // An empty list leaves nothing after its equals sign: checking in the main guest alone gives
    // "in=M out=".
    const auto posts = fixture.requestsTo("/checkInOut");
    if (posts.isEmpty())
        return QStringLiteral("none");
    // Returned as text and not raised as an error, so a double request fails the caller's
    // comparison with a readable value.
    if (posts.size() > 1)
        return QStringLiteral("more than one request");
    const auto body = nlohmann::ordered_json::parse(posts.first().body.toStdString());
    return QStringLiteral("in=") + shortForm(body.at("checkinGuests")) + QStringLiteral(" out=") +
           shortForm(body.at("checkoutGuests"));
}

// On a timeout the macro returns from this helper alone and the calling test carries on. Callers
// therefore still check which of the two views is shown.
void waitForOutcome(CheckInPageState &page) {
    QTRY_VERIFY(page.showsSuccess() || page.showsError());
}

} // namespace

// There is no init or cleanup slot: a test that needs the server builds its own CheckInFixture, so
// prepared answers, settings and recorded requests do not carry over. Slots ending in _data supply
// the rows for the test of the same name.
class TestCheckInPage : public QObject {
    Q_OBJECT

private slots:
    void extraction_data();
    void extraction();
    void ticketCodeIsOnePathSegment();
    void lookupFailures_data();
    void lookupFailures();
    void unreadableSettingsAskForNewChoice();
    void decision_data();
    void decision();
    void settingsApplyAtNextScan();
    void buttons_data();
    void buttons();
    void checkInOutOutcomes_data();
    void checkInOutOutcomes();
    void appliedButUnanswered_data();
    void appliedButUnanswered();
    void failureNamesItsCause_data();
    void failureNamesItsCause();
    void escortNumbers_data();
    void escortNumbers();
    void lateAnswersDoNotTakeTheView();
    void lateCheckInOutOutcomeIsABanner_data();
    void lateCheckInOutOutcomeIsABanner();
    void overtakenScanIsCarriedOut_data();
    void overtakenScanIsCarriedOut();
    void pendingCheckInOutSendsOnce();
    void slowLookupSaysTheServerIsSlow();
    void runawayScanIsCut();
    void deeplyNestedRefusal();
    void failureViewButtons();
    void submitIgnoredWhileFailureShows();
    void focusRequests();
    void printing_data();
    void printing();
    void twoPrintPressesMakeTwoDownloads();
    void tearDownWhilePending_data();
    void tearDownWhilePending();
    void typedDoubleScanChecksInOnce();
    void repeatGuard_data();
    void repeatGuard();
    void repeatWhileCheckInIsOnItsWay();
    void repeatWhileLookupIsOnItsWay();
    void guardStartsWithTheCheckInNotTheLookup();
    void resultFeedback_data();
    void resultFeedback();
    void lateOutcomeHasNoFeedback();
};

void TestCheckInPage::extraction_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    // False means that the text cannot be cut at all and the call must throw, which is different
    // from finding an empty code.
    QTest::addColumn<bool>("cuttable");

    // The code starts right after the marker and ends before the question mark: here it runs from
    // index 16 up to the "?" at index 22.
    QTest::newRow("path and query") << "tickets/checkin/AB12CD?lang=de"
                                    << "AB12CD" << true;
    QTest::newRow("bare") << "checkin/AB12CD"
                          << "AB12CD" << true;
    QTest::newRow("trailing slash kept") << "checkin/AB12CD/"
                                         << "AB12CD/" << true;
    // A text without the marker gives an empty code and does not throw; the page turns that into a
    // failure message later.
    QTest::newRow("no marker") << "AB12CD"
                               << "" << true;
    QTest::newRow("case-sensitive marker") << "Checkin/AB12CD"
                                           << "" << true;
    // Everything after the first marker belongs to the code, even when the marker occurs again.
    QTest::newRow("first marker wins") << "checkin/A/checkin/B"
                                       << "A/checkin/B" << true;
    // Blanks and percent signs are part of the code. Decoding here would change which ticket is
    // looked up.
    QTest::newRow("no trimming or decoding") << " checkin/ a%2Fb "
                                             << " a%2Fb " << true;
    QTest::newRow("query right after marker") << "checkin/?x=1"
                                              << "" << true;
    // The code would start at index 8 + 1 = 9 but the question mark is at index 0, so the end lies
    // before the start.
    QTest::newRow("question mark before marker") << "?checkin/AB12CD"
                                                 << "" << false;
    // The same conflict further inside a text: the question mark is at index 11, the code would
    // begin at index 22.
    QTest::newRow("question mark inside marker end") << "https://x/a?b/checkin/AB"
                                                     << "" << false;
}

void TestCheckInPage::extraction() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(bool, cuttable);
    if (cuttable) {
        QCOMPARE(CheckInPageState::extractCodeOldPattern(text), code);
    } else {
        // Failure is the type the page is expected to handle; another exception type fails the
        // row.
        QVERIFY_THROWS_EXCEPTION(Failure, CheckInPageState::extractCodeOldPattern(text));
    }
}

// Uses no prepared answer, so the server has to find the registration by the path it receives.
void TestCheckInPage::ticketCodeIsOnePathSegment() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    // A seed registration whose code holds "/": the server must see one segment and find it.
    awaitTask(page->onScanSubmitted(
        QStringLiteral("https://tickets.example/checkin/LS/2025-0042?src=qr")));
    const auto lookups = fixture.requestsTo("/checkin");
    QCOMPARE(lookups.size(), 1);
    // The slash inside the code is sent as %2F. Sent as it is, it would split the code into two
    // path segments and address something else.
    QCOMPARE(lookups.first().path, QByteArray("/apiExtern/events/visitors/LS%2F2025-0042/checkin"));
    // The encoding is confined to the request: the page keeps the code as it was scanned.
    QCOMPARE(page->scannedCode(), QStringLiteral("LS/2025-0042"));
    QVERIFY(!page->showsError());
}

void TestCheckInPage::lookupFailures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status"); // 0: connection dropped; -1: no answer shaped
    QTest::addColumn<QByteArray>("body");
    // 0 means that the text is rejected before a request is made; -1 is explained at the row that
    // uses it.
    QTest::addColumn<int>("lookups");
    QTest::addColumn<QString>("message");

    QTest::newRow("no marker") << "AB12CD" << -1 << QByteArray() << 0
                               << prefix + "Exception: Ungültige Eingabe";
    // A marker with nothing after it is treated like a missing marker, so no request with an empty
    // path segment goes out.
    QTest::newRow("empty code") << "checkin/" << -1 << QByteArray() << 0
                                << prefix + "Exception: Ungültige Eingabe";
    // Here cutting the code out throws, and the page shows the cause instead of the general text
    // for invalid input.
    QTest::newRow("uncuttable") << "?checkin/T1" << -1 << QByteArray() << 0
                                << prefix +
                                       "Der gescannte Text enthält ein „?“ vor dem Ticket-Code.";
    // The status is 200 and the count is valid, yet the row must fail: the word invalid_token in
    // an unrelated field is enough to be taken as an expired token.
    QTest::newRow("invalid_token with status 200")
        << "checkin/T1" << 200 << QByteArray(R"({"visitorCount":1,"x":"invalid_token"})") << 1
        << prefix + "Exception: Sicherheits Token abgelaufen. Bitte nochmal versuchen";
    // The server's own errorMessage, "x", must not reach the screen; the page has its own wording.
    QTest::newRow("not found") << "checkin/T1" << 404
                               << QByteArray(R"({"errorType":"NOT_FOUND","errorMessage":"x"})") << 1
                               << prefix + "Exception: Keinen Gast für diese ID gefunden";
    QTest::newRow("error page is no JSON object")
        << "checkin/T1" << 502 << QByteArray("<html>Bad Gateway</html>") << 1
        << prefix + "Die Antwort des Servers ist unlesbar.";
    // Valid JSON is not enough, the answer has to be an object.
    QTest::newRow("array body") << "checkin/T1" << 200 << QByteArray("[]") << 1
                                << prefix + "Die Antwort des Servers ist unlesbar.";
    // The text "2" is not converted to a number, since a wrong kind of value may mean that the
    // answer was misunderstood.
    QTest::newRow("field of the wrong kind")
        << "checkin/T1" << 200 << QByteArray(R"({"visitorCount":"2"})") << 1
        << prefix + "Die Antwort des Servers enthält unerwartete Daten.";
    // -1: at least one; the network stack may resend a GET on a closed connection by itself.
    QTest::newRow("connection dropped")
        << "checkin/T1" << 0 << QByteArray() << -1 << prefix + faultText::answerLost;
}

void TestCheckInPage::lookupFailures() {
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, lookups);
    QFETCH(QString, message);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // A status of -1 prepares nothing, because those rows must not reach the server.
    if (status == 0)
        fixture.server.dropNextOnce(visitorPath);
    else if (status > 0)
        fixture.server.respondNextOnce(visitorPath, status, body);
    auto page = fixture.makePage();
    // Attached before the scan, so a focus request made while the scan is handled is counted as
    // well.
    QSignalSpy focus(page.get(), &CheckInPageState::focusScanFieldRequested);

    awaitTask(page->onScanSubmitted(text));

    if (lookups < 0)
        QVERIFY(!fixture.requestsTo("/checkin").isEmpty());
    else
        QCOMPARE(fixture.requestsTo("/checkin").size(), lookups);
    QVERIFY(page->showsError());
    QCOMPARE(page->errorMessage(), message);
    QVERIFY(!page->isProcessing());
    QVERIFY(!page->hasGuestRows());
    QVERIFY(!page->showsGuestInfo());
    // After a failed lookup the field gets the focus back exactly once, ready for the next ticket.
    QCOMPARE(focus.size(), 1);
    // A failed lookup must not lead to a check-in/out.
    QCOMPARE(sentLists(fixture), QStringLiteral("none"));
    if (body.contains("invalid_token")) // the session check probes the token with the event list
        QTRY_COMPARE(fixture.requestsTo("/events/search").size(), 1);
}

void TestCheckInPage::unreadableSettingsAskForNewChoice() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // Written directly to the store, past the typed setters, because those take enum values and
    // could not produce this text.
    awaitTask(fixture.app.store->setString(QStringLiteral("scanner_checkin_mode"),
                                           QStringLiteral("CheckinMode.teleport")));
    // This one is readable: a single unreadable mode is enough to stop the scan.
    awaitTask(fixture.app.store->setString(QStringLiteral("scanner_escort_checkin_mode"),
                                           QStringLiteral("EscortCheckinMode.all")));
    auto page = fixture.makePage();
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    QVERIFY(page->showsError());
    QVERIFY(page->errorMessage().contains(QLatin1String("SETTINGS")));
    QVERIFY(page->errorMessage().contains(QLatin1String("Scanner-Einstellungen")));
    QVERIFY(!page->isProcessing());
    // The settings are read before the lookup, so not even that was sent. Falling back to a
    // default mode could check guests in or out against the operator's choice.
    QVERIFY(fixture.server.requests().isEmpty());
}

// Each row combines a registration with the two scanner modes. In the standard registration the
// main guest and escort E1 are out and E0 is in, and the expected lists follow from that.
void TestCheckInPage::decision_data() {
    QTest::addColumn<QByteArray>("registration");
    QTest::addColumn<int>("checkinMode");
    QTest::addColumn<int>("escortMode");
    QTest::addColumn<QString>("sent");    // "none" or "in=... out=..."
    QTest::addColumn<QString>("outcome"); // "scan field", "guest list", "success" or a failure text

    // Enum values travel through the table as int and are cast back in the test.
    const int in = int(CheckinMode::checkIn), out = int(CheckinMode::checkOut),
              inOut = int(CheckinMode::checkInAndOut);
    const int manual = int(EscortCheckinMode::manualSelection), all = int(EscortCheckinMode::all),
              main = int(EscortCheckinMode::mainGuestOnly);
    const QString none = QStringLiteral("none");
    const QString refusedOut = QStringLiteral("Gast ist bereits ausgecheckt.");

    // A missing, zero or negative count ends the scan quietly: no message, no list and no request,
    // whatever the modes are.
    QTest::newRow("count absent") << registrationJson(nullptr) << inOut << all << none
                                  << "scan field";
    QTest::newRow("count 0") << registrationJson("0") << in << main << none << "scan field";
    QTest::newRow("count -1") << registrationJson("-1") << out << manual << none << "scan field";

    // With one visitor there is nothing to choose, so manual selection acts on the main guest
    // without showing the list.
    QTest::newRow("1 manual checkIn") << registrationJson("1") << in << manual << "in=M out="
                                      << "success";
    // The main guest is not in, so there is nobody to check out and the request is withheld.
    QTest::newRow("1 manual checkOut")
        << registrationJson("1") << out << manual << none << refusedOut;
    QTest::newRow("1 manual checkInAndOut")
        << registrationJson("1") << inOut << manual << "in=M out="
        << "success";
    // The same modes as in the row before with the main guest already in: the combined mode turns
    // the direction around.
    QTest::newRow("1 manual checkInAndOut, main checked in")
        << registrationJson("1", true) << inOut << manual << "in= out=M"
        << "success";
    // The count says 1, but the mode for all guests goes by the escorts in the registration, so E1
    // is sent too.
    QTest::newRow("1 all checkIn") << registrationJson("1") << in << all << "in=M,E1 out="
                                   << "success";

    // With several visitors, manual selection shows the list and sends nothing, in whichever
    // direction the scanner is set.
    QTest::newRow("3 manual checkIn")
        << registrationJson("3") << in << manual << none << "guest list";
    QTest::newRow("3 manual checkOut")
        << registrationJson("3") << out << manual << none << "guest list";
    QTest::newRow("3 manual checkInAndOut")
        << registrationJson("3") << inOut << manual << none << "guest list";

    // E0 is already in and is left out; the request names only guests whose state would change.
    QTest::newRow("3 all checkIn") << registrationJson("3") << in << all << "in=M,E1 out="
                                   << "success";
    QTest::newRow("3 all checkOut") << registrationJson("3") << out << all << "in= out=E0"
                                    << "success";
    // The combined mode decides for each guest separately, so one request can carry both lists: M
    // and E1 go in while E0 goes out.
    QTest::newRow("3 all checkInAndOut")
        << registrationJson("3") << inOut << all << "in=M,E1 out=E0"
        << "success";
    // With nobody left to check in the page reports a refusal instead of sending two empty lists.
    QTest::newRow("3 all checkIn, everyone in") << registrationJson("3", true, true) << in << all
                                                << none << "Gast ist bereits eingecheckt.";

    // E1 is not in either but stays out of the request, since this mode looks at the main guest
    // alone.
    QTest::newRow("3 mainGuestOnly checkIn") << registrationJson("3") << in << main << "in=M out="
                                             << "success";
    // E0 could be checked out, but this mode does not consider escorts, so the scan is refused.
    QTest::newRow("3 mainGuestOnly checkOut")
        << registrationJson("3") << out << main << none << refusedOut;
    QTest::newRow("3 mainGuestOnly checkInAndOut")
        << registrationJson("3") << inOut << main << "in=M out="
        << "success";
    QTest::newRow("3 mainGuestOnly checkInAndOut, main checked in")
        << registrationJson("3", true) << inOut << main << "in= out=M"
        << "success";
}

void TestCheckInPage::decision() {
    QFETCH(QByteArray, registration);
    QFETCH(int, checkinMode);
    QFETCH(int, escortMode);
    QFETCH(QString, sent);
    QFETCH(QString, outcome);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // Stored before the scan, because the page reads the modes when a scan begins.
    fixture.setModes(CheckinMode(checkinMode), EscortCheckinMode(escortMode));
    fixture.server.respondNextOnce(visitorPath, 200, registration);
    // Stays unused in the rows that expect no request.
    fixture.server.respondNextOnce(checkInOutPath, 200, "{}");
    auto page = fixture.makePage();

    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    QVERIFY(!page->isProcessing());
    // Rows that send nothing are complete when the scan has been awaited; waiting for an outcome
    // would time out for those that end at the field or the list.
    if (sent != QLatin1String("none"))
        waitForOutcome(*page);

    // Checked before the view, so a wrong request shows up first even if the page ends in the
    // expected state.
    QCOMPARE(sentLists(fixture), sent);
    if (outcome == QLatin1String("scan field")) {
        QVERIFY(!page->showsGuestInfo() && !page->showsSuccess() && !page->showsError());
    } else if (outcome == QLatin1String("guest list")) {
        QVERIFY(page->showsGuestInfo());
        // Three rows: the main guest and the two escorts.
        QCOMPARE(page->guestList()->count(), 3);
    } else if (outcome == QLatin1String("success")) {
        QVERIFY(page->showsSuccess());
        // A success clears both the list and the field, so the next ticket starts from an empty
        // page.
        QVERIFY(!page->hasGuestRows());
        QCOMPARE(page->scanText(), QString());
    } else {
        QVERIFY(page->showsError());
        QCOMPARE(page->errorMessage(), outcome);
    }
}

void TestCheckInPage::settingsApplyAtNextScan() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // Created before the modes change, to show that it does not hold on to the modes it started
    // with.
    auto page = fixture.makePage();
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    // With the default modes three visitors lead to the list, so nothing has been sent up to here.
    QVERIFY(page->showsGuestInfo());

    fixture.setModes(CheckinMode::checkIn, EscortCheckinMode::all);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    fixture.server.respondNextOnce(checkInOutPath, 200, "{}");
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    waitForOutcome(*page);
    QCOMPARE(page->checkinMode(), CheckinMode::checkIn);
    // This helper expects a single request, so the result also proves that the first scan sent
    // none.
    QCOMPARE(sentLists(fixture), QStringLiteral("in=M,E1 out="));
}

void TestCheckInPage::buttons_data() {
    QTest::addColumn<QByteArray>("registration");
    // Indices of rows in the list: 0 is the main guest, 1 is E0, who is in, and 2 is E1, who is
    // not.
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("refusal");

    // Used when a button finds nobody to act on among the ticked rows, whether nothing is ticked
    // or just guests already in the wanted state.
    const QString anyNobody = QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt.");
    QTest::newRow("Einchecken, nothing ticked") << registrationJson("3") << QList<int>{} << "in"
                                                << "none" << anyNobody;
    QTest::newRow("Einchecken, only a checked-in row ticked")
        << registrationJson("3") << QList<int>{1} << "in"
        << "none" << anyNobody;
    // Ticks are filtered by state: rows 0 and 2 are sent, while row 1 is skipped because E0 is
    // already in.
    QTest::newRow("Einchecken, all ticked") << registrationJson("3") << QList<int>{0, 1, 2} << "in"
                                            << "in=M,E1 out="
                                            << "";
    // Row 2 becomes E1, because the main guest takes row 0 and escort positions count from 0.
    QTest::newRow("Einchecken, escort ticked") << registrationJson("3") << QList<int>{2} << "in"
                                               << "in=E1 out="
                                               << "";
    QTest::newRow("Auschecken, all ticked") << registrationJson("3") << QList<int>{0, 1, 2} << "out"
                                            << "in= out=E0"
                                            << "";
    QTest::newRow("Auschecken, only unchecked rows ticked")
        << registrationJson("3") << QList<int>{0, 2} << "out"
        << "none" << anyNobody;
    // No row is ticked and yet two guests are sent: this button goes by their state.
    QTest::newRow("Alle Einchecken ignores ticks")
        << registrationJson("3") << QList<int>{} << "all in"
        << "in=M,E1 out="
        << "";
    // The ticked rows are exactly those that are out, but the one guest who is in is sent.
    QTest::newRow("Alle Auschecken ignores ticks")
        << registrationJson("3") << QList<int>{0, 2} << "all out"
        << "in= out=E0"
        << "";
    // The two buttons for all guests have refusal texts of their own, which name the direction.
    QTest::newRow("Alle Einchecken, everyone in")
        << registrationJson("3", true, true) << QList<int>{} << "all in"
        << "none"
        << "Gast ist bereits eingecheckt.";
    // The main guest has both flags set, so having been checked out outweighs having been checked
    // in. The escort has no checkedIn field and counts as out.
    QTest::newRow("Alle Auschecken, nobody in")
        << QByteArray(R"({"visitorCount":2,"mainGuestCheckedIn":true,"mainGuestCheckedOut":true,)"
                      R"("escortPersons":[{"number":0}]})")
        << QList<int>{0, 1} << "all out"
        << "none"
        << "Gast ist bereits ausgecheckt.";
}

void TestCheckInPage::buttons() {
    QFETCH(QByteArray, registration);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, button);
    QFETCH(QString, sent);
    QFETCH(QString, refusal);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registration);
    fixture.server.respondNextOnce(checkInOutPath, 200, "{}");
    auto page = fixture.makePage();
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    // No modes are set, so the defaults lead a registration of three to the list, on which the
    // buttons work.
    QVERIFY(page->showsGuestInfo());
    for (int row : ticked)
        page->guestList()->setSelected(row, true);

    if (button == QLatin1String("in"))
        page->onCheckInPressed();
    else if (button == QLatin1String("out"))
        page->onCheckOutPressed();
    else if (button == QLatin1String("all in"))
        page->onCheckInAllPressed();
    else
        page->onCheckOutAllPressed();

    // A refusal is decided on the spot without a request, so there is nothing to wait for in the
    // other branch.
    if (refusal.isEmpty()) {
        waitForOutcome(*page);
        QVERIFY(page->showsSuccess());
    } else {
        QVERIFY(page->showsError());
        QCOMPARE(page->errorMessage(), refusal);
        QVERIFY(page->hasGuestRows()); // "Zur Gästeliste" leads back
    }
    // Compared last and for refusals too, where "none" proves that the prepared answer was not
    // used.
    QCOMPARE(sentLists(fixture), sent);
}

void TestCheckInPage::checkInOutOutcomes_data() {
    QTest::addColumn<int>("status"); // 0: connection dropped
    QTest::addColumn<QByteArray>("body");
    // Where the badge can be downloaded; empty when the answer offers none.
    QTest::addColumn<QString>("labelPath"); // for a success
    QTest::addColumn<QString>("failure");   // empty for a success
    QTest::addColumn<QString>("notice");    // under a success

    // The path contains a blank and is kept as the server sent it.
    QTest::newRow("badge") << 200
                           << QByteArray(R"({"labelAsset":{"defaultImagePath":"badges/a b.pdf"}})")
                           << "badges/a b.pdf"
                           << ""
                           << "";
    QTest::newRow("no badge") << 200 << QByteArray(R"({"items":[]})") << ""
                              << ""
                              << "";
    // An explicit null counts as "no badge", the same as a missing field, and gives no notice.
    QTest::newRow("null badge") << 200 << QByteArray(R"({"labelAsset":null})") << ""
                                << ""
                                << "";
    // The server answered 200: the guests are in, only their badge is missing.
    const QString noBadge = faultText::scan::badgeUnavailable;
    // A damaged badge must not turn the check-in into a failure: the operator would repeat it, and
    // a repeat can undo it.
    QTest::newRow("badge path not a text")
        << 200 << QByteArray(R"({"labelAsset":{"defaultImagePath":7}})") << ""
        << "" << noBadge;
    QTest::newRow("badge without path") << 200 << QByteArray(R"({"labelAsset":{}})") << ""
                                        << "" << noBadge;
    QTest::newRow("badge that is no object") << 200 << QByteArray(R"({"labelAsset":"b.pdf"})") << ""
                                             << "" << noBadge;
    // A JSON refusal is a definite answer, so the text has no addition about an unknown outcome.
    // The server's own wording is not shown.
    QTest::newRow("refused") << 400
                             << QByteArray(R"({"errorType":"E","errorMessage":"Nicht erlaubt"})")
                             << ""
                             << "Exception: Ein oder Auschecken ist fehlgeschlagen"
                             << "";
    // Fails in spite of the status 200, because the body says that the token was not accepted.
    QTest::newRow("expired token")
        << 200 << QByteArray(R"({"error":"invalid_token"})") << ""
        << "Exception: Sicherheits Token abgelaufen. Bitte nochmal versuchen"
        << "";
    // Only a JSON answer refuses for certain; after anything else the server may have applied it.
    QTest::newRow("error page") << 502 << QByteArray("<html>Bad Gateway</html>") << ""
                                << "Die Antwort des Servers ist unlesbar." + unknownOutcome << "";
    QTest::newRow("array body") << 200 << QByteArray("[]") << ""
                                << "Die Antwort des Servers ist unlesbar." + unknownOutcome << "";
    // The request may have been processed before the connection broke, so the message tells the
    // operator to look before scanning again.
    QTest::newRow("connection dropped")
        << 0 << QByteArray() << ""
        << "Die Verbindung zum Server brach ab, bevor seine Antwort vollständig war." +
               unknownOutcome
        << "";
}

void TestCheckInPage::checkInOutOutcomes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, labelPath);
    QFETCH(QString, failure);
    QFETCH(QString, notice);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    if (status == 0)
        fixture.server.dropNextOnce(checkInOutPath);
    else
        fixture.server.respondNextOnce(checkInOutPath, status, body);
    auto page = fixture.makePage();
    // onScanSubmitted does not fill the field itself; it is set here so that the end of the test
    // can tell whether it was emptied or kept.
    page->setScanText(QStringLiteral("checkin/T1"));
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    // Attached after the lookup, so the single request counted below belongs to the check-in/out.
    QSignalSpy focus(page.get(), &CheckInPageState::focusScanFieldRequested);
    page->onCheckInAllPressed();
    waitForOutcome(*page);

    QCOMPARE(focus.size(), 1);
    // The notes come from the lookup and must survive the check-in/out, whether it succeeds or
    // fails.
    QCOMPARE(page->eventInternalNote(), QStringLiteral("Loge 3"));
    QCOMPARE(page->internalNote(), QStringLiteral("Stammgast"));
    if (failure.isEmpty()) {
        QVERIFY(page->showsSuccess());
        QCOMPARE(page->labelPath(), labelPath);
        QCOMPARE(page->notice(), notice);
        QCOMPARE(page->scanText(), QString());
        QVERIFY(!page->hasGuestRows());
    } else {
        QCOMPARE(page->errorMessage(), failure);
        QVERIFY(!page->showsSuccess());
        // After a failure the list and the scanned text stay, so the operator can go back to the
        // guests without another scan.
        QVERIFY(page->hasGuestRows());
        QCOMPARE(page->scanText(), QStringLiteral("checkin/T1"));
    }
}

void TestCheckInPage::appliedButUnanswered_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure");
    // Whether the server carried out the check-in although the page got no usable answer.
    QTest::addColumn<bool>("applied");

    const QString lost = "Die Verbindung zum Server brach ab, bevor seine Antwort vollständig war.";
    QTest::newRow("connection closed after the check-in") << "apply then drop" << lost << true;
    // Here the connection delivers only part of the answer, which gives the same message as a
    // connection closed without one.
    QTest::newRow("answer cut short") << "truncate" << lost << true;
    // Seen from the page this is just as uncertain as the other rows; the rescan reveals that
    // nothing was applied.
    QTest::newRow("error page, nothing applied")
        << "error page"
        << "Die Antwort des Servers ist unlesbar." << false;
}

void TestCheckInPage::appliedButUnanswered() {
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    QFETCH(bool, applied);
    // Ömer Yılmaz (seed, one person, not checked in) is toggled by every scan in the default
    // modes: right after an unknown outcome, a toggle could undo what went through.
    const QByteArray path = "apiExtern/events/visitors/B9CZ4L7D/checkInOut";
    const QString ticket = QStringLiteral("checkin/B9CZ4L7D");
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    if (fault == QLatin1String("truncate"))
        fixture.server.truncateNextOnce(path);
    else if (fault == QLatin1String("error page"))
        fixture.server.respondNextOnce(path, 502, "<html>Bad Gateway</html>",
                                       {{"Content-Type", "text/html"}});
    else
        fixture.server.applyThenDropNextOnce(path);
    auto page = fixture.makePage();
    awaitTask(page->onScanSubmitted(ticket));
    waitForOutcome(*page);
    QCOMPARE(page->errorMessage(), failure + unknownOutcome);
    // An unanswered check-in/out must not be repeated by the program itself, as it may already
    // have taken effect.
    QCOMPARE(fixture.requestsTo("/checkInOut").size(), 1);

    // The rescan shows him as the server has him, says what became of the attempt, sends nothing.
    page->onResetButtonPressed();
    awaitTask(page->onScanSubmitted(ticket));
    // One person alone would normally be processed without a list. The list appears because the
    // page remembers the unknown outcome for this ticket.
    QVERIFY(page->showsGuestInfo());
    QVERIFY(!page->showsError() && !page->showsSuccess());
    // The state comes from the new lookup and not from what the page had tried to do.
    QCOMPARE(page->guestList()->elements().first().isCheckedIn, applied);
    QCOMPARE(page->notice(),
             QStringLiteral("Das Ergebnis des letzten Ein- oder Auscheckens dieses Tickets war "
                            "unbekannt. Laut Server %1. Es wurde nichts gesendet: Bitte hier "
                            "wählen, was geschehen soll.")
                 .arg(applied ? "ist es durchgegangen" : "ist es nicht durchgegangen"));
    // Still the one request from the first scan.
    QCOMPARE(fixture.requestsTo("/checkInOut").size(), 1);

    // Seen once, the ticket is an ordinary one again: the next scan toggles.
    page->onResetButtonPressed();
    // The notice belongs to the view of that rescan, so the reset removes it.
    QCOMPARE(page->notice(), QString());
    awaitTask(page->onScanSubmitted(ticket));
    QTRY_VERIFY(page->showsSuccess());
    // The first scan and this third one sent a request, the second did not.
    QCOMPARE(fixture.requestsTo("/checkInOut").size(), 2);
    const auto sent =
        nlohmann::ordered_json::parse(fixture.requestsTo("/checkInOut").last().body.toStdString());
    // The direction depends on what happened at first: if the check-in went through, the toggle
    // checks him out, otherwise it checks him in.
    QCOMPARE(shortForm(sent.at(applied ? "checkoutGuests" : "checkinGuests")), QStringLiteral("M"));
}

void TestCheckInPage::failureNamesItsCause_data() {
    QTest::addColumn<QString>("request"); // the request that meets the fault
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("way"); // "server", "untrusted" or "unreachable"
    QTest::addColumn<QString>("message");

    const QString unsendable = "Dieser Ticket-Code kann nicht an den Server gesendet werden.";
    const QString untrusted = "Keine sichere Verbindung zum Server: Sein Zertifikat ist nicht "
                              "vertrauenswürdig. Es wurde nichts gesendet.";
    const QString unreachable = "Keine Verbindung zum Server.";
    // A path segment of one or two dots has a special meaning in a URL and is removed when the
    // path is resolved, so such a code would address another path. Percent-encoding does not help,
    // as a dot is an ordinary character.
    QTest::newRow("lookup, code '.'") << "lookup"
                                      << "checkin/."
                                      << "server" << prefix + unsendable;
    // The query is cut off first, which leaves ".." as the code.
    QTest::newRow("lookup, code '..'") << "lookup"
                                       << "checkin/..?x=1"
                                       << "server" << prefix + unsendable;
    QTest::newRow("lookup, untrusted certificate") << "lookup"
                                                   << "checkin/T1"
                                                   << "untrusted" << prefix + untrusted;
    QTest::newRow("lookup, server unreachable") << "lookup"
                                                << "checkin/T1"
                                                << "unreachable" << prefix + unreachable;
    // Nothing was sent, so the outcome is known: nobody was checked in or out.
    QTest::newRow("check-in/out, untrusted certificate") << "check-in/out"
                                                         << "checkin/T1"
                                                         << "untrusted" << untrusted;
    QTest::newRow("check-in/out, server unreachable") << "check-in/out"
                                                      << "checkin/T1"
                                                      << "unreachable" << unreachable;
}

void TestCheckInPage::failureNamesItsCause() {
    QFETCH(QString, request);
    QFETCH(QString, text);
    QFETCH(QString, way);
    QFETCH(QString, message);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    auto page = fixture.makePage();
    // Also chosen for the "server" rows, where it is not used, so both kinds of context exist
    // before the scan.
    AppContext *other = way == QLatin1String("untrusted") ? fixture.untrustedContext()
                                                          : fixture.unreachableContext();
    QVERIFY(other);
    // The lookup has to succeed first, through the fixture's own context; the fault is meant to
    // meet the check-in/out alone.
    if (request == QLatin1String("check-in/out")) {
        awaitTask(page->onScanSubmitted(text));
        QVERIFY(page->showsGuestInfo());
    }
    // Replaces the context of a page that already shows a list, so the next request goes out over
    // the faulty connection.
    if (way != QLatin1String("server"))
        page->setContext(other);

    if (request == QLatin1String("lookup")) {
        awaitTask(page->onScanSubmitted(text));
    } else {
        page->onCheckInAllPressed();
        waitForOutcome(*page);
    }
    QVERIFY(page->showsError());
    QCOMPARE(page->errorMessage(), message);
    QCOMPARE(fixture.requestsTo("/checkInOut").size(), 0);
    // The unsendable codes are refused before a request is built, not answered by the server.
    if (way == QLatin1String("server"))
        QCOMPARE(fixture.server.requests().size(), 0);
}

void TestCheckInPage::escortNumbers_data() {
    QTest::addColumn<QByteArray>("escort");
    // The row shows the stored number plus one: 0 becomes 1 and 9 becomes 10.
    QTest::addColumn<QVariant>("shown"); // invalid: no number shown

    QTest::newRow("0") << QByteArray(R"({"number":0})") << QVariant(qint64(1));
    QTest::newRow("9") << QByteArray(R"({"number":9})") << QVariant(qint64(10));
    QTest::newRow("absent") << QByteArray("{}") << QVariant();
    // A negative number is not rejected but follows the same rule: -1 + 1 = 0.
    QTest::newRow("negative") << QByteArray(R"({"number":-1})") << QVariant(qint64(0));
    QTest::newRow("smallest") << QByteArray(R"({"number":-9223372036854775808})")
                              << QVariant(std::numeric_limits<qint64>::min() + 1);
    // The largest number has no successor: the row shows none rather than a wrapped number.
    QTest::newRow("largest") << QByteArray(R"({"number":9223372036854775807})") << QVariant();
}

void TestCheckInPage::escortNumbers() {
    QFETCH(QByteArray, escort);
    QFETCH(QVariant, shown);
    // Needs neither page nor server: the JSON is parsed and turned into rows directly.
    const GuestInfo info = GuestInfo::fromJson(
        Json::parse(QByteArray(R"({"escortPersons":[)" + escort + "]}").toStdString()));
    const QList<GuestListElement> rows = guestRows::of(info);
    // The main guest has a row even though the JSON says nothing about one, so the escort is at
    // index 1.
    QCOMPARE(rows.size(), 2);
    // Compared before the value is read, since reading an empty optional is undefined.
    QCOMPARE(rows[1].escortNumber.has_value(), shown.isValid());
    if (shown.isValid())
        QCOMPARE(*rows[1].escortNumber, shown.toLongLong());
}

void TestCheckInPage::lateAnswersDoNotTakeTheView() {
    // Seed registrations: Jürgen Müller (2 persons), Zoë Weiß (3 persons), Ömer Yılmaz (1 person).
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    auto page = fixture.makePage();

    // Jürgen's lookup is answered after Zoë's: his guest list must not replace hers, and a banner
    // says that his ticket is to be scanned again.
    fixture.server.delayNextOnce("apiExtern/events/visitors/Q7XK2M9P/checkin", 300);
    // Not awaited yet: the coroutine runs until it has to wait for the server, then returns here
    // while the lookup is pending.
    QCoro::Task<void> jurgen = page->onScanSubmitted(QStringLiteral("checkin/Q7XK2M9P"));
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/H4WN8R2T")));
    QVERIFY(page->showsGuestInfo());
    // Awaited only now, when the newer scan already owns the view. The late answer arrives here
    // and must change nothing but the banners.
    awaitTask(std::move(jurgen));
    QCOMPARE(fixture.requestsTo("/Q7XK2M9P/checkin").size(), 1);
    QVERIFY(page->showsGuestInfo());
    QVERIFY(!page->isProcessing());
    QCOMPARE(page->guestList()->count(), 3);
    QCOMPARE(page->guestList()->elements().first().fullName, QStringLiteral("Zoë Weiß"));
    QCOMPARE(page->scannedCode(), QStringLiteral("H4WN8R2T"));
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(),
             QStringLiteral("Ticket Q7XK2M9P (Jürgen Müller) wurde nicht bearbeitet: Ein neuerer "
                            "Scan kam zuvor. Bitte das Ticket nochmal scannen."));
    // The second argument marks an error banner. It is set because this ticket still has to be
    // dealt with.
    QCOMPARE(banners.first().at(1).toBool(), true);
    QCOMPARE(fixture.requestsTo("/checkInOut").size(), 0);
    // Emptied so that the count of 1 below belongs to the second half of the test.
    banners.clear();

    // Ömer is checked in at once (one person), but the answer comes after the next scan showed
    // Zoë's list again: a grey banner names him, and her list stays.
    fixture.server.delayNextOnce("apiExtern/events/visitors/B9CZ4L7D/checkInOut", 300);
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/B9CZ4L7D")));
    // Makes sure that the check-in has reached the server before the next scan overtakes it.
    QTRY_COMPARE(fixture.requestsTo("/B9CZ4L7D/checkInOut").size(), 1);
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/H4WN8R2T")));
    QVERIFY(page->showsGuestInfo());
    QTRY_COMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(),
             QStringLiteral("Erfolgreich eingecheckt: Ömer Yılmaz"));
    // Not an error this time: the check-in went through and needs no action.
    QCOMPARE(banners.first().at(1).toBool(), false);
    QVERIFY(page->showsGuestInfo());
    QVERIFY(!page->showsSuccess() && !page->showsError());
    QCOMPARE(page->guestList()->elements().first().fullName, QStringLiteral("Zoë Weiß"));
    // A badge offered now would belong to the guest who is no longer shown.
    QCOMPARE(page->labelPath(), QString());
}

void TestCheckInPage::lateCheckInOutOutcomeIsABanner_data() {
    // A press of the list's buttons while the check-in/out is on its way overtakes nothing: it
    // sends nothing and leaves the view (pendingCheckInOutSendsOnce).
    QTest::addColumn<QString>("overtakenBy"); // "scan" or "reset"
    QTest::addColumn<int>("status");          // 0: connection dropped
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("isError");

    // The answer carries a badge path, which must not appear on the page, since the view already
    // belongs to the next ticket.
    QTest::newRow("success, then a scan")
        << "scan" << 200 << QByteArray(R"({"labelAsset":{"defaultImagePath":"b.pdf"}})")
        << "Erfolgreich eingecheckt: Anna Beispiel" << false;
    QTest::newRow("refusal, then a scan")
        << "scan" << 400 << QByteArray(R"({"errorType":"E","errorMessage":"x"})")
        << "Fehler bei Anna Beispiel: Exception: Ein oder Auschecken ist fehlgeschlagen" << true;
    // An unknown outcome keeps its advice in the banner, because the failure view that would have
    // shown it does not appear.
    QTest::newRow("answer lost, then a reset")
        << "reset" << 0 << QByteArray()
        << "Fehler bei Anna Beispiel: Die Verbindung zum Server brach ab, bevor seine Antwort "
           "vollständig war." +
               unknownOutcome
        << true;
}

void TestCheckInPage::lateCheckInOutOutcomeIsABanner() {
    QFETCH(QString, overtakenBy);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, banner);
    QFETCH(bool, isError);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    if (status == 0)
        fixture.server.dropNextOnce(checkInOutPath);
    else
        fixture.server.respondNextOnce(checkInOutPath, status, body);
    auto page = fixture.makePage();
    // Attached before the check-in/out is sent, so its late banner cannot be missed.
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    // Returns while the request is still on its way.
    page->onCheckInAllPressed();
    // Before the answer can arrive, the view moves on to the next guest.
    if (overtakenBy == QLatin1String("scan")) {
        // Two visitors lead to the list under the default modes, so this second scan sends no
        // check-in/out of its own.
        fixture.server.respondNextOnce("apiExtern/events/visitors/T2/checkin", 200,
                                       R"({"firstName":"Ben","visitorCount":2})");
        awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T2")));
        QVERIFY(page->showsGuestInfo());
    } else {
        page->onResetButtonPressed();
    }
    QTRY_COMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(), banner);
    QCOMPARE(banners.first().at(1).toBool(), isError);
    // After a scan the new guest's list must still be there; after a reset the page must stay
    // empty.
    QCOMPARE(page->showsGuestInfo(), overtakenBy == QLatin1String("scan"));
    QVERIFY(!page->showsSuccess());
    QVERIFY(!page->showsError());
    QCOMPARE(page->labelPath(), QString());
    // A reset does not clear the last scanned code, so T1 remains.
    QCOMPARE(page->scannedCode(), overtakenBy == QLatin1String("scan") ? "T2" : "T1");
}

void TestCheckInPage::overtakenScanIsCarriedOut_data() {
    QTest::addColumn<QString>("first"); // its lookup is answered after the next scan's
    QTest::addColumn<int>("checkinMode");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("isError");
    // Being overtaken does not cancel a scan: what can be done without asking the operator is
    // still done.
    QTest::addColumn<int>("checkInOuts"); // sent for the first ticket

    const auto toggle = int(CheckinMode::checkInAndOut);
    const auto in = int(CheckinMode::checkIn);
    // Seed: Ömer Yılmaz alone, not checked in; Jürgen Müller with one escort; Anna-Lena Schröder
    // alone, checked in.
    QTest::newRow("automatic check-in goes ahead")
        << "B9CZ4L7D" << toggle << "Erfolgreich eingecheckt: Ömer Yılmaz" << false << 1;
    // A choice would need the view, which the newer scan has taken, so the banner asks for the
    // ticket again.
    QTest::newRow("a list to choose from")
        << "Q7XK2M9P" << toggle
        << "Ticket Q7XK2M9P (Jürgen Müller) wurde nicht bearbeitet: Ein neuerer Scan kam zuvor. "
           "Bitte das Ticket nochmal scannen."
        << true << 0;
    // Uses the plain check-in mode; with the toggle this guest would be checked out instead of
    // refused.
    QTest::newRow("nobody left to check in")
        << "M2PQ6V8S" << in
        << "Ticket M2PQ6V8S (Anna-Lena Schröder) wurde nicht bearbeitet: Gast ist bereits "
           "eingecheckt."
        << true << 0;
    // No registration was found, so the banner has the code but no name.
    QTest::newRow("unknown ticket")
        << "NOPE0000" << toggle
        << "Ticket NOPE0000 wurde nicht bearbeitet: Exception: Keinen Gast für diese ID gefunden"
        << true << 0;
}

void TestCheckInPage::overtakenScanIsCarriedOut() {
    QFETCH(QString, first);
    QFETCH(int, checkinMode);
    QFETCH(QString, banner);
    QFETCH(bool, isError);
    QFETCH(int, checkInOuts);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // Manual selection lets single guests pass automatically and stops at groups, which separates
    // the first row from the second.
    fixture.setModes(CheckinMode(checkinMode), EscortCheckinMode::manualSelection);
    auto page = fixture.makePage();
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    // Two tickets at wedge speed: the second is scanned while the first lookup is on its way.
    fixture.server.delayNextOnce("apiExtern/events/visitors/" + first.toUtf8() + "/checkin", 300);
    QCoro::Task<void> overtaken = page->onScanSubmitted("https://t.example/checkin/" + first);
    // Fatma Demir, alone and not checked in: checked in and shown.
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/K6VB9M4Q")));
    // Its lookup ends here, but a check-in started from it may still be on its way, so the banner
    // is awaited separately.
    awaitTask(std::move(overtaken));
    QTRY_VERIFY(page->showsSuccess());
    QTRY_COMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(), banner);
    QCOMPARE(banners.first().at(1).toBool(), isError);
    // Counted per ticket, because the newer scan sends a check-in/out as well.
    QCOMPARE(fixture.requestsTo("/" + first.toUtf8() + "/checkInOut").size(), checkInOuts);
    QCOMPARE(fixture.requestsTo("/K6VB9M4Q/checkInOut").size(), 1);
    // The view is the newest scan's.
    QCOMPARE(page->scannedCode(), QStringLiteral("K6VB9M4Q"));
    QVERIFY(!page->showsError());
}

void TestCheckInPage::pendingCheckInOutSendsOnce() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    // The waiting text appears after 20 ms without an answer, well within the 1000 ms for which
    // the server holds its answer back.
    page->setSlowAnswerDelay(20);
    // Zoë Weiß, three persons: the list, then "Alle Einchecken" with a slow server.
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/H4WN8R2T")));
    QVERIFY(page->showsGuestInfo());
    fixture.server.delayNextOnce("apiExtern/events/visitors/H4WN8R2T/checkInOut", 1000);
    page->onCheckInAllPressed();
    // Set as soon as the button is pressed, before the waiting text appears.
    QVERIFY(page->isSending());
    QTRY_COMPARE(page->waitingText(), faultText::scan::waitingForServer);
    // Pressed again, any of the four: nothing more goes out.
    page->onCheckInAllPressed();
    page->onCheckOutAllPressed();
    // Nothing is ticked, so this press would normally end in a refusal. While a request is pending
    // it must not even do that, or the list would give way to the failure view.
    page->onCheckInPressed();
    page->onCheckOutPressed();
    QVERIFY(page->showsGuestInfo() && !page->showsError());
    QTRY_VERIFY(page->showsSuccess());
    // Checked after the success, when a wrongly sent second request would have been recorded.
    QCOMPARE(fixture.requestsTo("/H4WN8R2T/checkInOut").size(), 1);
    QVERIFY(!page->isSending());
    // The waiting text must go when the answer arrives, otherwise it would stand beside the
    // success.
    QCOMPARE(page->waitingText(), QString());
}

void TestCheckInPage::slowLookupSaysTheServerIsSlow() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    page->setSlowAnswerDelay(20);
    fixture.server.delayNextOnce("apiExtern/events/visitors/Q7XK2M9P/checkin", 1000);
    // Left running so that the page can be examined while the lookup waits.
    QCoro::Task<void> scan = page->onScanSubmitted(QStringLiteral("checkin/Q7XK2M9P"));
    QTRY_COMPARE(page->waitingText(), faultText::scan::waitingForServer);
    QVERIFY(page->isProcessing());
    awaitTask(std::move(scan));
    QVERIFY(page->showsGuestInfo());
    // Cleared by the answer itself, without a further action.
    QCOMPARE(page->waitingText(), QString());

    // The line belongs to the newest action: a reset takes it away with the lookup it concerned.
    fixture.server.delayNextOnce("apiExtern/events/visitors/Q7XK2M9P/checkin", 1000);
    QCoro::Task<void> again = page->onScanSubmitted(QStringLiteral("checkin/Q7XK2M9P"));
    QTRY_VERIFY(!page->waitingText().isEmpty());
    page->onResetButtonPressed();
    // The lookup is still unanswered at this point, so it is the reset that removed the line.
    QCOMPARE(page->waitingText(), QString());
    // Lets the abandoned lookup finish while the page still exists.
    awaitTask(std::move(again));
}

void TestCheckInPage::runawayScanIsCut() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    // What the field took of a longer scan: as long as the field's limit.
    QString text = QStringLiteral("checkin/T1?x=");
    // The start is 13 characters long, so 2035 fill letters bring the text to 2048. They stand
    // behind the question mark, so the code itself is still T1.
    text += QString(CheckInPageState::maximumScanLength - text.size(), QLatin1Char('a'));
    // A text that fills the field completely may have lost its end, and its code could be
    // incomplete. It is refused even though this one happens to be whole.
    awaitTask(page->onScanSubmitted(text));
    QCOMPARE(page->errorMessage(),
             prefix + "Der gescannte Text ist länger als 2048 Zeichen und wurde abgeschnitten.");
    QCOMPARE(fixture.server.requests().size(), 0);
    // One character less is an ordinary scan.
    page->onResetButtonPressed();
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    // 2047 characters are below the limit, so nothing can have been cut off.
    text.chop(1);
    awaitTask(page->onScanSubmitted(text));
    QVERIFY(page->showsGuestInfo());
}

void TestCheckInPage::deeplyNestedRefusal() {
    // Nothing may recurse once per level of an answer: 100,000 levels overflow the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    fixture.server.respondNextOnce(checkInOutPath, 400,
                                   R"({"errorType":"E","errorMessage":)" + deep + "}");
    // A second answer for the same path: the first scan uses up the ordinary registration, the
    // scan after the reset gets this one.
    fixture.server.respondNextOnce(visitorPath, 200,
                                   R"({"visitorCount":2,"mainGuestPresentDates":)" + deep + "}");
    auto page = fixture.makePage();
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    page->onCheckInAllPressed();
    waitForOutcome(*page);
    // The nested errorMessage does not matter, as the page shows its own text for a refusal.
    QCOMPARE(page->errorMessage(),
             QStringLiteral("Exception: Ein oder Auschecken ist fehlgeschlagen"));

    page->onResetButtonPressed();
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    QVERIFY(page->showsGuestInfo());
    // The check-ins are counted from the top level of the list of dates. That level has one
    // element, however deep it goes.
    QCOMPARE(page->guestList()->elements().first().checkins, 1);
}

void TestCheckInPage::failureViewButtons() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    auto page = fixture.makePage();
    page->setScanText(QStringLiteral("checkin/T1"));
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    // Row 1 is the escort who is already in, so the press below finds nobody to check in and shows
    // the failure view without a request.
    page->guestList()->setSelected(1, true);
    page->onCheckInPressed(); // only a checked-in row ticked: refused
    QVERIFY(page->showsError());
    QVERIFY(page->hasGuestRows());

    // Leads back from the failure view to the list without another lookup.
    page->onShowTicketDetailsPressed();
    QVERIFY(page->showsGuestInfo());
    QVERIFY(!page->showsError());
    // The text is still there although its view is hidden; showsError decides what is visible, not
    // whether the message is empty.
    QCOMPARE(page->errorMessage(), QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt."));
    // Ticks survive the detour, so the operator can correct the choice instead of starting again.
    QCOMPARE(page->guestList()->elements().at(1).isSelected, true);
    QCOMPARE(page->scanText(), QStringLiteral("checkin/T1"));

    // Brings the failure view back, so that the reset is tested from there.
    page->onCheckInPressed();
    QSignalSpy focus(page.get(), &CheckInPageState::focusScanFieldRequested);
    page->onResetButtonPressed();
    QCOMPARE(focus.size(), 1);
    QVERIFY(!page->showsError() && !page->showsGuestInfo() && !page->showsSuccess());
    QVERIFY(!page->hasGuestRows());
    QCOMPARE(page->scanText(), QString());
    QCOMPARE(page->errorMessage(), QString());
    QCOMPARE(page->eventInternalNote(), QString());
    // The last code outlives the reset, unlike the messages, notes and rows above.
    QCOMPARE(page->scannedCode(), QStringLiteral("T1"));
}

void TestCheckInPage::submitIgnoredWhileFailureShows() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    // Calls the scan directly to reach the failure view; the text has no marker, so the server is
    // not asked.
    awaitTask(page->onScanSubmitted(QStringLiteral("no ticket")));
    QVERIFY(page->showsError());
    const QString message = page->errorMessage();

    // Goes through submitScan, which holds scans back while a failure shows. Otherwise the next
    // ticket would wipe the message before it has been read.
    page->submitScan(QStringLiteral("checkin/T1"));
    QTest::qWait(50); // a scan, if one started, would already have reached the server
    QVERIFY(fixture.server.requests().isEmpty());
    QCOMPARE(page->errorMessage(), message);
    // The ignored scan must not leave the page marked as busy either.
    QVERIFY(!page->isProcessing());
}

void TestCheckInPage::focusRequests() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    // The spy collects over the whole test, so the expected counts add up: 0 after the list, 1
    // after the success, 2 after the print button.
    QSignalSpy focus(page.get(), &CheckInPageState::focusScanFieldRequested);

    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    QCOMPARE(focus.size(), 0); // the guest list view leaves the focus alone

    fixture.server.respondNextOnce(checkInOutPath, 200,
                                   R"({"labelAsset":{"defaultImagePath":"b.pdf"}})");
    page->onCheckInAllPressed();
    QTRY_VERIFY(page->showsSuccess());
    QCOMPARE(focus.size(), 1);

    // Right after the press, before the download has been answered.
    page->onPrintLabelButtonPressed();
    // A press on the print button takes the focus from the scan field, and the page asks for it
    // back without waiting for the badge.
    QTRY_COMPARE(focus.size(), 2);
    QVERIFY(fixture.printed().isEmpty());
}

void TestCheckInPage::printing_data() {
    // Shown when the download turns out to be a web page and not a badge.
    const QString noBadgeBanner = QStringLiteral("Kein Namenschild zum drucken verfügbar");
    QTest::addColumn<QString>("labelPath");
    QTest::addColumn<QString>("environment");
    // The path the server must see, including that of the environment; the test derives the key
    // for the prepared answer from it.
    QTest::addColumn<QByteArray>("requestedPath");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("banner"); // empty: none
    QTest::addColumn<bool>("dialog");

    // Contains bytes that are not valid UTF-8, so a document passed through a text conversion
    // would no longer match the printed bytes.
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\n%%EOF\n");
    QTest::newRow("pdf") << "badges/x.pdf"
                         << "Produktiv" << QByteArray("/badges/x.pdf") << 200
                         << QByteArray("application/pdf") << pdf << QString() << true;
    // The lower-case word "doctype" in the text is what marks the answer as no badge.
    QTest::newRow("html page in lower case")
        << "badges/x.pdf"
        << "Produktiv" << QByteArray("/badges/x.pdf") << 200 << QByteArray("text/html")
        << QByteArray("<!doctype html><p>Kein Badge</p>") << noBadgeBanner << false;
    // The word is found at any place and in any text, without looking for markup.
    QTest::newRow("word anywhere")
        << "b"
        << "Produktiv" << QByteArray("/b") << 200 << QByteArray("text/plain")
        << QByteArray("no doctype here") << noBadgeBanner << false;
    // The search is case-sensitive, so the same kind of page in capitals is handed on for
    // printing.
    QTest::newRow("capitals only go to the dialog")
        << "b"
        << "Produktiv" << QByteArray("/b") << 200 << QByteArray("text/html")
        << QByteArray("<!DOCTYPE html><p>x</p>") << QString() << true;
    // The status is not examined: a 404 whose text lacks the word goes to the dialog like a badge.
    QTest::newRow("error status without the word")
        << "b"
        << "Produktiv" << QByteArray("/b") << 404 << QByteArray("text/plain")
        << QByteArray("Not Found") << QString() << true;
    // The path is appended to a base URL that already ends in a slash, so both slashes are sent.
    QTest::newRow("leading slash doubles")
        << "/badges/y.pdf"
        << "Test" << QByteArray("/test//badges/y.pdf") << 200 << QByteArray("application/pdf")
        << pdf << QString() << true;
    // The type promises UTF-8 but the last two bytes are invalid in it. Decoding fails before the
    // word can decide, which gives a banner of its own.
    QTest::newRow("undecodable text: the badge cannot be opened")
        << "b"
        << "Produktiv" << QByteArray("/b") << 200 << QByteArray("text/plain; charset=utf-8")
        << QByteArray("doctype \xff\xfe")
        << QStringLiteral("Das Namenschild konnte nicht zum Drucken geöffnet werden.") << false;
}

void TestCheckInPage::printing() {
    QFETCH(QString, labelPath);
    QFETCH(QString, environment);
    QFETCH(QByteArray, requestedPath);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, banner);
    QFETCH(bool, dialog);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // Set before the page is created, so that the lookup, the check-in/out and the download go to
    // the same environment.
    awaitTask(DomainService(fixture.services()).setDomain(environment));
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("1"));
    fixture.server.respondNextOnce(checkInOutPath, 200,
                                   QByteArray(R"({"labelAsset":{"defaultImagePath":")") +
                                       labelPath.toUtf8() + "\"}}");
    // The override names the path below the environment's base URL.
    const QByteArray below = requestedPath.mid(environment == QLatin1String("Test") ? 6 : 1);
    fixture.server.respondNextOnce(below, status, body, {{"Content-Type", contentType}});
    auto page = fixture.makePage();
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    QTRY_VERIFY(page->showsSuccess());
    QCOMPARE(page->labelPath(), labelPath);
    // Attached after the check-in, so only banners about printing are counted.
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);

    page->onPrintLabelButtonPressed();
    QTRY_COMPARE(fixture.requestsTo(requestedPath).size(), 1);
    const auto download = fixture.requestsTo(requestedPath).first();
    QCOMPARE(download.method, QByteArray("GET"));
    // The badge is fetched without the log-in token; an absent header reads as an empty value.
    QCOMPARE(download.header("authorization"), QByteArray());
    QCOMPARE(download.body, QByteArray());

    if (!banner.isEmpty()) {
        QTRY_COMPARE(banners.size(), 1);
        QCOMPARE(banners.first().at(0).toString(), banner);
        QCOMPARE(banners.first().at(1).toBool(), true);
    }
    if (dialog) {
        QTRY_COMPARE(fixture.printed().size(), 1);
        // The printed bytes must equal the served ones exactly.
        QCOMPARE(fixture.printed().first().first, body);
        QCOMPARE(fixture.printed().first().second, QStringLiteral("Document"));
    }
    QTest::qWait(20); // nothing else may follow the outcome awaited above
    // Repeated after the pause, so that a second dialog, or one in a row that expects a banner, is
    // noticed.
    QCOMPARE(fixture.printed().size(), dialog ? 1 : 0);
    QCOMPARE(banners.size(), banner.isEmpty() ? 0 : 1);
    QVERIFY(page->showsSuccess()); // the screen stays as it was
}

void TestCheckInPage::twoPrintPressesMakeTwoDownloads() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("1"));
    fixture.server.respondNextOnce(checkInOutPath, 200,
                                   R"({"labelAsset":{"defaultImagePath":"b.pdf"}})");
    auto page = fixture.makePage();
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    QTRY_VERIFY(page->showsSuccess());
    // Two different answers for one path, so that the test can tell two downloads from one
    // document printed twice.
    fixture.server.respondNextOnce("b.pdf", 200, "%PDF-1", {{"Content-Type", "application/pdf"}});
    fixture.server.respondNextOnce("b.pdf", 200, "%PDF-2", {{"Content-Type", "application/pdf"}});

    page->onPrintLabelButtonPressed();
    // Pressed again before the first download can be answered. Unlike a second check-in/out, a
    // second print is allowed to go ahead.
    page->onPrintLabelButtonPressed();
    QTRY_COMPARE(fixture.printed().size(), 2);
    QCOMPARE(fixture.requestsTo("/b.pdf").size(), 2);
    QStringList documents{QString::fromLatin1(fixture.printed()[0].first),
                          QString::fromLatin1(fixture.printed()[1].first)};
    // The downloads run side by side and may finish in either order, so the documents are sorted
    // before they are compared.
    documents.sort();
    QCOMPARE(documents, (QStringList{"%PDF-1", "%PDF-2"}));
}

void TestCheckInPage::tearDownWhilePending_data() {
    QTest::addColumn<QString>("pending");
    // Whether the pending request ends with an answer or with a dropped connection: both resume
    // the coroutine of the deleted screen, through different paths.
    QTest::addColumn<bool>("dropped");
    QTest::newRow("lookup answered") << "lookup" << false;
    QTest::newRow("lookup dropped") << "lookup" << true;
    QTest::newRow("check-in/out answered") << "check-in/out" << false;
    QTest::newRow("check-in/out dropped") << "check-in/out" << true;
    QTest::newRow("badge download") << "badge download" << false;
}

void TestCheckInPage::tearDownWhilePending() {
    QFETCH(QString, pending);
    QFETCH(bool, dropped);
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // Drops replace the prepared answer for the request under test; the requests before it are
    // answered normally, so the page gets that far.
    if (dropped && pending == QLatin1String("lookup"))
        fixture.server.dropNextOnce(visitorPath);
    else
        fixture.server.respondNextOnce(visitorPath, 200, registrationJson("1"));
    if (dropped && pending == QLatin1String("check-in/out"))
        fixture.server.dropNextOnce(checkInOutPath);
    else
        fixture.server.respondNextOnce(checkInOutPath, 200,
                                       R"({"labelAsset":{"defaultImagePath":"b.pdf"}})");
    auto page = fixture.makePage();
    // Returns no task to await, so the page can be deleted in the middle of the scan.
    page->submitScan(QStringLiteral("checkin/T1"));
    int expectedRequests = 1;
    if (pending != QLatin1String("lookup")) {
        // The request has reached the server, so the page goes away between sending and answer.
        QTRY_VERIFY(!fixture.requestsTo("/checkInOut").isEmpty());
        expectedRequests = 2;
    }
    if (pending == QLatin1String("badge download")) {
        QTRY_VERIFY(page->showsSuccess());
        page->onPrintLabelButtonPressed();
        // Lookup, check-in/out and download make three.
        expectedRequests = 3;
    }
    page.reset(); // log-out discards the screen while its request is on the way
    // At least this many, since the network stack may repeat a dropped request.
    QTRY_VERIFY(fixture.server.requests().size() >= expectedRequests);
    // Let the answer (or the client's resends of a dropped request and the final failure) arrive
    // and resume the coroutine of the deleted screen.
    QTest::qWait(dropped ? 500 : 50);
    // A download that ends after the page has gone must not open a print dialog. A coroutine that
    // touched the deleted page could crash during the wait above.
    QVERIFY(fixture.printed().isEmpty());
}

void TestCheckInPage::typedDoubleScanChecksInOnce() {
    // Ömer Yılmaz's registration has one person: in the default modes every check-in/out toggles
    // it, so a second read of his ticket would check him out again at once.
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    // The clock stands still, so no time passes for the repeat guard between the two scans,
    // however slow the machine is.
    page->setMonotonicClock([] { return qint64(50'000); });
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    const QString ticket = QStringLiteral("https://tickets.example/checkin/B9CZ4L7D");
    page->setScanText(ticket);
    awaitTask(page->onScanSubmitted(ticket));
    QTRY_VERIFY(page->showsSuccess());
    // The trigger pressed twice: the wedge types the same ticket into the emptied field.
    page->setScanText(ticket);
    QSignalSpy focus(page.get(), &CheckInPageState::focusScanFieldRequested);
    awaitTask(page->onScanSubmitted(ticket));
    QTRY_VERIFY(page->showsSuccess());
    QCOMPARE(fixture.requestsTo("/B9CZ4L7D/checkInOut").size(), 1);
    // The repeat is stopped before its lookup, not just before the check-in/out.
    QCOMPARE(fixture.requestsTo("/B9CZ4L7D/checkin").size(), 1);
    // One person checked in and not out again, which is what a second toggle would have done.
    QCOMPARE(sentLists(fixture), QStringLiteral("in=M out="));
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(), RepeatGuard::justProcessedText);
    // A grey banner, not an error: the ticket has been dealt with and nothing needs to be done.
    QCOMPARE(banners.first().at(1).toBool(), false);
    // Ready for the next ticket.
    QCOMPARE(page->scanText(), QString());
    QCOMPARE(focus.size(), 1);
}

void TestCheckInPage::repeatGuard_data() {
    QTest::addColumn<int>("guardSeconds");   // -1: nothing stored
    QTest::addColumn<int>("firstStatus");    // of the first check-in/out; 0: connection dropped
    QTest::addColumn<QString>("secondText"); // scanned after the first outcome
    QTest::addColumn<qint64>("elapsed");     // milliseconds from that outcome to the second scan
    QTest::addColumn<bool>("sent");          // the second scan's lookup went out

    const QString same = QStringLiteral("checkin/T1");
    QTest::newRow("same ticket at once") << -1 << 200 << same << qint64(0) << false;
    // The guard compares the extracted code, not the scanned text. 2999 ms is the last moment
    // within the default of 3 s.
    QTest::newRow("same code in another text")
        << -1 << 200 << "https://tickets.example/a/checkin/T1?lang=de" << qint64(2999) << false;
    // The limit itself is already outside: the scan is held while the elapsed time is below 3000
    // ms.
    QTest::newRow("after the default 3 s") << -1 << 200 << same << qint64(3000) << true;
    QTest::newRow("10 s, just before") << 10 << 200 << same << qint64(9999) << false;
    QTest::newRow("10 s, over") << 10 << 200 << same << qint64(10000) << true;
    QTest::newRow("3 s chosen") << 3 << 200 << same << qint64(2000) << false;
    // 0 s turns the guard off, so even a scan at the same instant goes through.
    QTest::newRow("guard off") << 0 << 200 << same << qint64(0) << true;
    QTest::newRow("another ticket") << -1 << 200 << "checkin/T2" << qint64(0) << true;
    // The trailing slash belongs to the code, so "T1/" is another ticket than "T1". The codes must
    // match in full.
    QTest::newRow("another ticket sharing the start")
        << -1 << 200 << "checkin/T1/" << qint64(0) << true;
    // A refused check-in changed nothing, so the operator may try the ticket again at once.
    QTest::newRow("after a refused check-in") << -1 << 400 << same << qint64(0) << true;
    // After an unknown outcome the rescan is the way to find out what happened, so it must not be
    // held back.
    QTest::newRow("after a lost answer") << -1 << 0 << same << qint64(0) << true;
}

void TestCheckInPage::repeatGuard() {
    QFETCH(int, guardSeconds);
    QFETCH(int, firstStatus);
    QFETCH(QString, secondText);
    QFETCH(qint64, elapsed);
    QFETCH(bool, sent);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    // -1 leaves the setting unstored, which tests the default.
    if (guardSeconds >= 0)
        awaitTask(
            ScanFeedbackSettingsService(fixture.services()).setRepeatGuardSeconds(guardSeconds));
    // The page reads this variable through the clock below, so the test moves time forward without
    // waiting.
    qint64 now = 1'000'000;
    auto page = fixture.makePage();
    page->setMonotonicClock([&now] { return now; });
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("1"));
    if (firstStatus == 0)
        fixture.server.dropNextOnce(checkInOutPath);
    else
        fixture.server.respondNextOnce(checkInOutPath, firstStatus, "{}");
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    waitForOutcome(*page);
    QCOMPARE(page->showsSuccess(), firstStatus == 200);
    // Leaves the failure view first, as an operator would before scanning again.
    if (page->showsError())
        page->onResetButtonPressed();

    now += elapsed;
    // The first scan has already made a lookup, so the difference is compared and not the total.
    const qsizetype lookupsBefore = fixture.requestsTo("/checkin").size();
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    page->setScanText(secondText);
    awaitTask(page->onScanSubmitted(secondText));
    QCOMPARE(fixture.requestsTo("/checkin").size() - lookupsBefore, sent ? 1 : 0);
    // Nothing was prepared for this second lookup and its result does not matter; that it was sent
    // without a banner is the whole check.
    if (sent) {
        QVERIFY(banners.isEmpty());
        return;
    }
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(), RepeatGuard::justProcessedText);
    QCOMPARE(banners.first().at(1).toBool(), false);
    // The first outcome stays on screen; the field is empty for the next ticket.
    QVERIFY(page->showsSuccess());
    QVERIFY(!page->isProcessing());
    QCOMPARE(page->scanText(), QString());
}

void TestCheckInPage::repeatWhileCheckInIsOnItsWay() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    // Time stands still here, so nothing below can depend on how long the delayed answer takes.
    page->setMonotonicClock([] { return qint64(7'000); });
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    // Ömer Yılmaz, one person: his check-in is answered late.
    fixture.server.delayNextOnce("apiExtern/events/visitors/B9CZ4L7D/checkInOut", 300);
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/B9CZ4L7D")));
    QTRY_COMPARE(fixture.requestsTo("/checkInOut").size(), 1);
    // Makes sure that the check-in is still unanswered when the second scan comes.
    QVERIFY(!page->showsSuccess());

    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/B9CZ4L7D")));
    QCOMPARE(fixture.requestsTo("/B9CZ4L7D/checkin").size(), 1);
    QCOMPARE(banners.size(), 1);
    // Another text than after a finished check-in, as the result is not known yet.
    QCOMPARE(banners.first().at(0).toString(), RepeatGuard::beingProcessedText);
    // The held scan took nothing from the first: its outcome is shown, not told in a banner.
    QTRY_VERIFY(page->showsSuccess());
    // Still the one banner about the repeat. A second would mean that the first scan had lost the
    // view and reported its outcome there.
    QCOMPARE(banners.size(), 1);
    QCOMPARE(fixture.requestsTo("/checkInOut").size(), 1);
}

void TestCheckInPage::repeatWhileLookupIsOnItsWay() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    page->setMonotonicClock([] { return qint64(7'000); });
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    // The trigger pressed twice while Ömer Yılmaz's lookup is slow: each lookup would go on to
    // its own toggle, in and at once out again.
    fixture.server.delayNextOnce("apiExtern/events/visitors/B9CZ4L7D/checkin", 300);
    QCoro::Task<void> first = page->onScanSubmitted(QStringLiteral("checkin/B9CZ4L7D"));
    // Finishes first although it was started second, because it is held back without asking the
    // server.
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/B9CZ4L7D")));
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(), RepeatGuard::beingProcessedText);
    awaitTask(std::move(first));
    // The first read keeps the view.
    QTRY_VERIFY(page->showsSuccess());
    QCOMPARE(banners.size(), 1);
    // The repeat made no lookup, so there was no second answer from which to toggle.
    QCOMPARE(fixture.requestsTo("/B9CZ4L7D/checkin").size(), 1);
    QCOMPARE(sentLists(fixture), QStringLiteral("in=M out="));
}

void TestCheckInPage::guardStartsWithTheCheckInNotTheLookup() {
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    auto page = fixture.makePage();
    page->setMonotonicClock([] { return qint64(7'000); });
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    // Three persons: the lookup shows the list and sends no check-in.
    for (int i = 0; i < 2; ++i) {
        fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
        awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
        QVERIFY(page->showsGuestInfo());
    }
    // Two lookups prove that reading a ticket again is allowed as long as nothing was sent for it.
    QCOMPARE(fixture.requestsTo("/T1/checkin").size(), 2);
    fixture.server.respondNextOnce(checkInOutPath, 200, "{}");
    page->onCheckInAllPressed();
    QTRY_VERIFY(page->showsSuccess());
    // Now the same scan is held, since the button's check-in has gone through. The number of
    // lookups stays at 2.
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    QCOMPARE(fixture.requestsTo("/T1/checkin").size(), 2);
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(0).toString(), RepeatGuard::justProcessedText);
}

void TestCheckInPage::resultFeedback_data() {
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QByteArray>("registration"); // empty: no lookup answer prepared
    QTest::addColumn<int>("checkinMode");
    // -1 leaves the default in force. The rows with -1 expect both sound and colour, so both are
    // on unless switched off.
    QTest::addColumn<int>("sound"); // -1: nothing stored, else 0 or 1
    QTest::addColumn<int>("tint");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<QStringList>("tints");

    const int inOut = int(CheckinMode::checkInAndOut), out = int(CheckinMode::checkOut);
    const QString ticket = QStringLiteral("checkin/T1");
    const QStringList none;
    QTest::newRow("check-in") << ticket << registrationJson("1") << inOut << -1 << -1
                              << QStringList{"success"} << QStringList{"green"};
    // A refusal decided by the page itself, without a check-in/out request, counts as a failure
    // too.
    QTest::newRow("refused check-out") << ticket << registrationJson("1") << out << -1 << -1
                                       << QStringList{"failure"} << QStringList{"red"};
    QTest::newRow("not a ticket") << "T1" << QByteArray() << inOut << -1 << -1
                                  << QStringList{"failure"} << QStringList{"red"};
    QTest::newRow("unknown ticket") << ticket << QByteArray() << inOut << -1 << -1
                                    << QStringList{"failure"} << QStringList{"red"};
    // The list is a question to the operator and not a result, so it gives neither sound nor
    // colour.
    QTest::newRow("guest list") << ticket << registrationJson("3") << inOut << -1 << -1 << none
                                << none;
    // Sound and colour are independent settings: switching one off leaves the other at work.
    QTest::newRow("sound off") << ticket << registrationJson("1") << inOut << 0 << 1 << none
                               << QStringList{"green"};
    QTest::newRow("tint off") << "T1" << QByteArray() << inOut << 1 << 0 << QStringList{"failure"}
                              << none;
    QTest::newRow("both off") << ticket << registrationJson("1") << inOut << 0 << 0 << none << none;
}

void TestCheckInPage::resultFeedback() {
    QFETCH(QString, scan);
    QFETCH(QByteArray, registration);
    QFETCH(int, checkinMode);
    QFETCH(int, sound);
    QFETCH(int, tint);
    QFETCH(QStringList, sounds);
    QFETCH(QStringList, tints);

    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.setModes(CheckinMode(checkinMode), EscortCheckinMode::manualSelection);
    ScanFeedbackSettingsService settings(fixture.services());
    if (sound >= 0)
        awaitTask(settings.setResultSound(sound == 1));
    if (tint >= 0)
        awaitTask(settings.setResultTint(tint == 1));
    // No registration means an unknown ticket. In the rows whose text has no marker this answer is
    // not asked for.
    if (registration.isEmpty())
        fixture.server.respondNextOnce(visitorPath, 404, R"({"errorType":"NOT_FOUND"})");
    else
        fixture.server.respondNextOnce(visitorPath, 200, registration);
    fixture.server.respondNextOnce(checkInOutPath, 200, "{}");
    auto page = fixture.makePage();
    // Attached before the scan, because a failure can be signalled while the scan is still being
    // awaited.
    testing::FeedbackRecorder recorder(page->feedback());

    awaitTask(page->onScanSubmitted(scan));
    // The registration of three is the one that ends at the list, where waiting for an outcome
    // would time out.
    if (registration != registrationJson("3"))
        waitForOutcome(*page);
    else
        QVERIFY(page->showsGuestInfo());
    // Waits for as many signals as expected; where none are expected it passes at once. The two
    // comparisons below then check which ones came.
    QTRY_COMPARE(recorder.sounds.size() + recorder.tints.size(), sounds.size() + tints.size());
    QCOMPARE(recorder.sounds, sounds);
    QCOMPARE(recorder.tints, tints);
}

void TestCheckInPage::lateOutcomeHasNoFeedback() {
    // A sound while the door already deals with the next guest would be taken for that guest's.
    CheckInFixture fixture;
    QVERIFY(fixture.ok);
    fixture.server.respondNextOnce(visitorPath, 200, registrationJson("3"));
    fixture.server.respondNextOnce(checkInOutPath, 400, R"({"errorMessage":"x"})");
    auto page = fixture.makePage();
    testing::FeedbackRecorder recorder(page->feedback());
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);
    awaitTask(page->onScanSubmitted(QStringLiteral("checkin/T1")));
    page->onCheckInAllPressed();
    // Overtakes the check-in/out before its refusal can arrive.
    page->onResetButtonPressed();
    // The banner marks the moment at which the late answer was handled, so a sound or colour would
    // be due by then.
    QTRY_COMPARE(banners.size(), 1);
    QCOMPARE(banners.first().at(1).toBool(), true);
    // Delivers signals that are still queued, so that empty lists mean that none were sent.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.sounds, QStringList());
    QCOMPARE(recorder.tints, QStringList());
}

// This file has its own main and is built as a separate test program. The include that follows
// brings in the moc output for the class above.
QTEST_MAIN(TestCheckInPage)
#include "tst_check_in_page.moc"
