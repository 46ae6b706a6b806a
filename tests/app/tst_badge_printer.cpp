// Name badge printing through the real print dialog service: a badge that cannot be printed says
// why, a label path with a leading slash is requested with the doubled slash, on both tabs.

#include "app/checkin_fixture.h"
#include "app/search_fixture.h"
#include "badge_printer.h"
#include "check_in_page_state.h"
#include "desktop_print_service.h"
#include "guest_dropdown_state.h"
#include "search_page_state.h"
#include "services/domain_service.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace tallivo;

namespace {

// The tests compare banner texts whole, so a change of wording in the program must be repeated in
// these three constants.
const QString noBadge = QStringLiteral("Kein Namenschild zum drucken verfügbar");
const QString cannotOpen =
    QStringLiteral("Das Namenschild konnte nicht zum Drucken geöffnet werden.");
const QString downloadFailed = QStringLiteral(
    "Das Namenschild konnte nicht geladen werden. Bitte die Verbindung prüfen und nochmal "
    "versuchen.");

// Builds a badge in memory, 90 by 55 mm with one black bar, so that the dialog row needs no file
// on disk.
QByteArray onePagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(90, 55), QPageSize::Millimeter));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 300, 100), Qt::black);
    // Ending the painter completes the document. Bytes returned before this would lack the closing
    // part of the PDF.
    painter.end();
    return bytes;
}

// The real print service; every dialog it opens is closed again at once.
class ClosingPrintService : public DesktopPrintService {
public:
    ClosingPrintService() {
        connect(this, &DesktopPrintService::dialogOpened, this, [this](QPrintDialog *dialog) {
            ++opened;
            // Queued, so the dialog is rejected from the event loop once the signal has returned,
            // not in the middle of its emission.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        });
    }
    // Counts every dialog over the service's life. The tests compare it with exactly 0 or 1, so a
    // dialog opened twice fails as well.
    int opened = 0;
};

struct Banner {
    QString text;
    bool isError = false;
};

// Turns each recorded bannerRequested emission into a Banner, in order of emission. It relies on
// the signal's first argument being the text and its second the error flag.
QList<Banner> bannersOf(const QSignalSpy &spy) {
    QList<Banner> banners;
    for (const QList<QVariant> &arguments : spy)
        banners.append({arguments.at(0).toString(), arguments.at(1).toBool()});
    return banners;
}

} // namespace

// Each _data slot supplies the rows for the slot named like it. Every row builds its own server,
// context and screen state, so overrides and request counts never carry over from one row to the
// next.
class TestBadgePrinter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QPrintDialog *>(); }

    void outcomes_data();
    void outcomes();
    void doubledSlashThroughTheButton();
    void checkInTab_data();
    void checkInTab();
    void searchTab_data();
    void searchTab();
};

void TestBadgePrinter::outcomes_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("banner"); // empty: the dialog opens

    const QByteArray html = "text/html";
    QTest::newRow("PDF") << "answer" << QByteArray("application/pdf") << 200 << onePagePdf()
                         << QString();
    QTest::newRow("doctype in lower case")
        << "answer" << html << 200 << QByteArray("<!doctype html><p>Kein Badge</p>") << noBadge;
    // The word counts in lower case only: this page is expected to be reported as a file that
    // cannot be opened, not as a missing badge.
    QTest::newRow("DOCTYPE in capitals only")
        << "answer" << html << 200 << QByteArray("<!DOCTYPE html><P>Fehler</P>") << cannotOpen;
    // An answer that arrives whole is no failed download, even with status 404. The banner
    // therefore speaks of opening the file, not of the connection.
    QTest::newRow("error page without the word")
        << "answer" << QByteArray("text/plain") << 404 << QByteArray("Not Found") << cannotOpen;
    QTest::newRow("garbage bytes") << "answer" << QByteArray("application/pdf") << 200
                                   << QByteArray("%PDX\x89\x01\xff junk") << cannotOpen;
    QTest::newRow("empty body") << "answer" << QByteArray("application/pdf") << 200 << QByteArray()
                                << cannotOpen;
    // The body holds the lower-case word, but 0xFF and 0xFE never occur in UTF-8. A body that
    // cannot be read as text must not count as the page for a missing badge.
    QTest::newRow("not valid in its charset")
        << "answer" << QByteArray("text/plain; charset=utf-8") << 200
        << QByteArray("doctype \xff\xfe") << cannotOpen;
    // From here on no complete answer arrives. The type, status and body columns are only fillers,
    // which outcomes() does not use for these rows.
    QTest::newRow("connection dropped")
        << "drop" << QByteArray() << 0 << QByteArray() << downloadFailed;
    QTest::newRow("answer cut short")
        << "truncate" << QByteArray() << 0 << QByteArray() << downloadFailed;
    QTest::newRow("nobody listening")
        << "closed port" << QByteArray() << 0 << QByteArray() << downloadFailed;
    QTest::newRow("server not trusted")
        << "untrusted" << QByteArray() << 0 << QByteArray() << downloadFailed;
}

// Every way a press can end: the dialog, or one red banner and the cause in the log.
void TestBadgePrinter::outcomes() {
    QFETCH(QString, answer);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, banner);

    testing::AppFixture app;
    QVERIFY(app.start());
    ClosingPrintService printService;
    HttpClient untrusted;
    // A copy, so the untrusted row can swap the client below without touching the fixture's own
    // services.
    ServiceContext services = app.services();
    QString base = app.server.baseUrl().toString();
    QTcpServer closed;
    if (answer == QLatin1String("answer")) {
        app.server.respondNextOnce("badges/x.pdf", status, body, {{"Content-Type", contentType}});
    } else if (answer == QLatin1String("drop")) {
        app.server.dropNextOnce("badges/x.pdf");
    } else if (answer == QLatin1String("truncate")) {
        app.server.truncateNextOnce("badges/x.pdf");
    } else if (answer == QLatin1String("closed port")) {
        // Listening without a port number lets the system pick a free one. Once closed, the port
        // refuses connections. The new base keeps its trailing slash because the badge path is
        // appended to it directly.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        base = QStringLiteral("https://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
    } else {
        services.http = &untrusted;
    }
    AppContext context(services, &printService, nullptr);
    SnackbarManagerState snackbar;
    // Set up before the press, so that a banner raised while the task is still being awaited is
    // recorded too.
    QSignalSpy banners(&snackbar, &SnackbarManagerState::bannerRequested);
    BadgePrinter printer;
    printer.setContext(&context);
    context.setBanners(&snackbar);

    awaitTask(printer.printUsingPrinting(base + QStringLiteral("badges/x.pdf")));
    // Waits for either outcome, not just the expected one. A wrong outcome then fails at once in
    // the comparisons below instead of running into the timeout.
    QTRY_VERIFY(printService.opened > 0 || !banners.isEmpty());
    QTest::qWait(50); // nothing else follows
    if (banner.isEmpty()) {
        QCOMPARE(printService.opened, 1);
        QCOMPARE(banners.size(), 0);
    } else {
        QCOMPARE(printService.opened, 0);
        const QList<Banner> shown = bannersOf(banners);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, banner);
        QVERIFY(shown.first().isError);
    }
    // In the two excluded rows no request can reach the server: one address has no listener, and
    // the other connection ends in the TLS handshake. In all other rows a second download attempt
    // would fail the test.
    if (answer != QLatin1String("closed port") && answer != QLatin1String("untrusted"))
        QCOMPARE(app.server.requests().size(), 1);
}

// Base URL "https://host:port/" and label path "/labels/x.pdf" give "GET //labels/x.pdf".
void TestBadgePrinter::doubledSlashThroughTheButton() {
    testing::AppFixture app;
    QVERIFY(app.start());
    ClosingPrintService printService;
    AppContext context(app.services(), &printService, nullptr);
    BadgePrinter printer;
    printer.setContext(&context);
    // Overrides name the path after the base URL's "/".
    app.server.respondNextOnce("/labels/x.pdf", 200, onePagePdf(),
                               {{"Content-Type", "application/pdf"}});

    // Takes the bare label path, where printUsingPrinting() above was given the whole address. The
    // base URL has to come from the context here.
    awaitTask(printer.onPrintLabelButtonPressed(QStringLiteral("/labels/x.pdf")));
    QTRY_COMPARE(printService.opened, 1);
    QCOMPARE(app.server.requests().size(), 1);
    QCOMPARE(app.server.requests().first().path, QByteArray("//labels/x.pdf"));
}

void TestBadgePrinter::checkInTab_data() {
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<QString>("banner"); // empty: the dialog opens
    QTest::newRow("label path with a leading slash") << "SLASH001" << QString();
    QTest::newRow("page with DOCTYPE in capitals") << "UPPER001" << cannotOpen;
    QTest::newRow("bytes that are no PDF") << "JUNK0001" << cannotOpen;
}

// The seeded registrations, checked in on the CHECKIN tab, and their badges printed.
void TestBadgePrinter::checkInTab() {
    QFETCH(QString, ticket);
    QFETCH(QString, banner);

    checkin_test::CheckInFixture fixture;
    QVERIFY(fixture.ok);
    ClosingPrintService printService;
    AppContext context(fixture.services(), &printService, nullptr);
    CheckInPageState page;
    page.setContext(&context);
    page.context()->setSessionHolder(&fixture.authCheck);
    page.context()->setBanners(&fixture.snackbar);
    // Watches from before the scan, so in the row that expects no banner, one raised during
    // check-in would fail the test too.
    QSignalSpy banners(&fixture.snackbar, &SnackbarManagerState::bannerRequested);

    awaitTask(page.onScanSubmitted(QStringLiteral("checkin/") + ticket));
    // A scan may stop at the guest's details or go straight to success. The button is pressed only
    // in the first case, and both must end on the success screen.
    if (page.showsGuestInfo())
        page.onCheckInAllPressed();
    QTRY_VERIFY(page.showsSuccess());
    // An accepted answer without a labelAsset leaves the path empty. Such a registration would
    // make the print steps below meaningless.
    QVERIFY(!page.labelPath().isEmpty());
    // Forgets the check-in traffic, so that the single request expected below can only be the
    // badge download.
    fixture.server.clearRequests();

    page.onPrintLabelButtonPressed();
    QTRY_VERIFY(printService.opened > 0 || !banners.isEmpty());
    QTest::qWait(50);
    const QList<demo::RecordedRequest> requests = fixture.server.requests();
    QCOMPARE(requests.size(), 1);
    // The added slash is the one that ends the base URL: a label path "/media/x.pdf" is requested
    // as "//media/x.pdf".
    QCOMPARE(requests.first().path, "/" + page.labelPath().toUtf8());
    if (banner.isEmpty()) {
        // Makes sure the seeded path really has its leading slash. Without it the row would pass
        // without testing the doubled one.
        QVERIFY(page.labelPath().startsWith(u'/'));
        QVERIFY(requests.first().path.startsWith("//media/"));
        QCOMPARE(printService.opened, 1);
        QCOMPARE(banners.size(), 0);
    } else {
        QCOMPARE(printService.opened, 0);
        QCOMPARE(bannersOf(banners).size(), 1);
        QCOMPARE(bannersOf(banners).first().text, banner);
    }
    QVERIFY(page.showsSuccess()); // the screen stays as it was
}

void TestBadgePrinter::searchTab_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("banner");
    QTest::newRow("label path with a leading slash") << "Schrägstrich" << QString();
    QTest::newRow("page with DOCTYPE in capitals") << "Versal" << cannotOpen;
    QTest::newRow("bytes that are no PDF") << "Datensalat" << cannotOpen;
}

// The same registrations found by name on the SEARCH tab, checked in from their row.
void TestBadgePrinter::searchTab() {
    QFETCH(QString, search);
    QFETCH(QString, banner);

    testing::SearchFixture fixture;
    QVERIFY(fixture.start());
    ClosingPrintService printService;
    AppContext context(fixture.services(), &printService, nullptr);
    SearchPageState state;
    state.setContext(&context);
    state.context()->setSessionHolder(fixture.authCheck.get());
    state.context()->setBanners(&fixture.snackbarManager);
    {
        // Starting the page triggers a search of its own. Its reset must be over first, or it
        // could be taken for the result of the search submitted below.
        QSignalSpy searched(state.guests(), &QAbstractItemModel::modelReset);
        state.start();
        QVERIFY(searched.wait(10000));
    }
    QSignalSpy searched(state.guests(), &QAbstractItemModel::modelReset);
    state.setSearchText(search);
    state.onSearchSubmitted();
    QVERIFY(searched.wait(10000));
    // Exactly one hit makes row 0 the wanted guest, so each search text must match a single
    // registration.
    QCOMPARE(state.guests()->count(), 1);
    GuestDropdownState *row = state.guests()->rowState(0);
    row->onSelectPressed();
    row->onCheckInAllPressed();
    QTRY_VERIFY_WITH_TIMEOUT(state.showsSuccess(), 10000);
    QVERIFY(!state.labelPath().isEmpty());
    fixture.server.clearRequests();
    // Created only after the check-in, unlike in checkInTab(), so just the banners of the print
    // step count here.
    QSignalSpy banners(&fixture.snackbarManager, &SnackbarManagerState::bannerRequested);

    state.onPrintLabelButtonPressed();
    QTRY_VERIFY(printService.opened > 0 || !banners.isEmpty());
    QTest::qWait(50);
    const QList<demo::RecordedRequest> requests = fixture.server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().path, "/" + state.labelPath().toUtf8());
    if (banner.isEmpty()) {
        QVERIFY(requests.first().path.startsWith("//media/"));
        QCOMPARE(printService.opened, 1);
        QCOMPARE(banners.size(), 0);
    } else {
        QCOMPARE(printService.opened, 0);
        QCOMPARE(bannersOf(banners).size(), 1);
        QCOMPARE(bannersOf(banners).first().text, banner);
    }
    QVERIFY(state.showsSuccess());
}

// The print dialog is a widget and needs a QApplication, which this macro creates when Qt Widgets
// is part of the build. The guiless variant would not do.
QTEST_MAIN(TestBadgePrinter)
#include "tst_badge_printer.moc"
