/*
 * Checks printing of PDFs, using small documents drawn in memory. One test renders straight to a
 * printer that writes a PDF file, then loads that file again to count its pages and look at the
 * pixels. The others go through the asynchronous printPdf, whose result a small coroutine writes
 * into a shared outcome while the test polls it with the event loop running. That outcome keeps a
 * cancelled dialog apart from bytes that could not be opened.
 */
#include "desktop_print_service.h"
#include "entities/failure.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace tallivo;

namespace {

// A PDF of the given pages, each 90 x 55 mm (a badge) with a black bar on it.
QByteArray makePdf(int pages) {
    // Declared before the buffer, writer and painter that work on it, so it is destroyed after
    // them.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(90, 55), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // The writer already has its first page when painting begins, so a new page is asked for only
    // from the second on: three pages take two newPage calls.
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        // In device units of the writer. At QPdfWriter's default 1200 dpi the bar is about 10.6 by
        // 4.2 mm.
        painter.fillRect(QRect(0, 0, 500, 200), Qt::black);
    }
    // Ending the painter completes the PDF; without it the bytes would be returned before the
    // document is finished.
    painter.end();
    return bytes;
}

void loadInto(QPdfDocument &document, const QString &path) {
    document.load(path);
    QTRY_VERIFY(document.status() == QPdfDocument::Status::Ready);
}

// Three end states are told apart: printed true, printed false for a cancelled dialog, and a text
// in unreadable. While neither member is set, the job is still running.
struct Outcome {
    std::optional<bool> printed;
    QString unreadable; // the failure's description when the bytes could not be opened
    bool finished() const { return printed.has_value() || !unreadable.isEmpty(); }
};

// The lambda captures nothing and gets the task and the outcome as parameters, since the lambda
// object itself is gone after this statement while its coroutine may still be suspended. The
// returned task is dropped on purpose of polling: the coroutine runs on by itself and the shared
// outcome is the only way to see its end.
std::shared_ptr<Outcome> start(DesktopPrintService &service, QByteArray pdf) {
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<bool> task, std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
        try {
            o->printed = co_await std::move(task);
        } catch (const FormatFailure &failure) {
            o->unreadable = failure.description();
        }
    }(service.printPdf(std::move(pdf), QStringLiteral("Document")), outcome);
    return outcome;
}

} // namespace

class TestDesktopPrintService : public QObject {
    Q_OBJECT

private slots:
    void rendersEveryPageOrTheRangeAsked_data();
    void rendersEveryPageOrTheRangeAsked();
    void dialogOffersA4WithMarginsAndTheJobName();
    void bytesThatAreNoPdfOpenNoDialog();
};

void TestDesktopPrintService::rendersEveryPageOrTheRangeAsked_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("pages");
    QTest::newRow("all") << 0 << 0 << 3;
    QTest::newRow("second only") << 2 << 2 << 1;
    // Pages 2 to 9 of a three-page document leave pages 2 and 3, hence 2.
    QTest::newRow("range past the end") << 2 << 9 << 2;
}

void TestDesktopPrintService::rendersEveryPageOrTheRangeAsked() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, pages);

    const QByteArray pdf = makePdf(3);
    // The document reads from this device, so the buffer is declared first and outlives it.
    QBuffer source;
    source.setData(pdf);
    source.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&source);
    QTRY_VERIFY(document.status() == QPdfDocument::Status::Ready);

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    printer.setPageLayout(DesktopPrintService::initialPageLayout());
    // A from of 0 stands for no range: the printer keeps its default of printing all pages.
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    QCOMPARE(DesktopPrintService::renderDocument(document, printer), pages);

    QPdfDocument printed;
    loadInto(printed, printer.outputFileName());
    QCOMPARE(printed.pageCount(), pages);
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    QVERIFY(qAbs(printed.pagePointSize(0).width() - a4.width()) < 1);
    // The badge keeps its size on the A4 sheet: some of the page is black, most stays white.
    const QImage image = printed.render(0, QSize(210, 297));
    // The image has one pixel per millimetre of A4, 210 by 297, which is 62370 in all; the upper
    // limit below is a quarter of that, 15592. Alpha is tested as well because a fully transparent
    // pixel has a grey value of 0 and would otherwise count as dark.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 128;
    QVERIFY(dark > 0);
    QVERIFY2(dark < image.width() * image.height() / 4, qPrintable(QString::number(dark)));
}

void TestDesktopPrintService::dialogOffersA4WithMarginsAndTheJobName() {
    // The spy can record the signal's argument only if its pointer type is known to the meta-type
    // system.
    qRegisterMetaType<QPrintDialog *>();
    DesktopPrintService service;
    QSignalSpy opened(&service, &DesktopPrintService::dialogOpened);
    auto outcome = start(service, makePdf(2));
    QTRY_COMPARE(opened.size(), 1);
    // Taken out as a QObject pointer and cast down, so a wrong type gives null and fails the next
    // check.
    auto *dialog = qobject_cast<QPrintDialog *>(opened.first().at(0).value<QObject *>());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!outcome->printed); // the event loop runs on while the dialog is shown
    QPrinter *printer = dialog->printer();
    QCOMPARE(printer->docName(), QStringLiteral("Document"));
    const QPageLayout layout = printer->pageLayout();
    QCOMPARE(layout.pageSize().id(), QPageSize::A4);
    QCOMPARE(layout.orientation(), QPageLayout::Portrait);
    QCOMPARE(layout.margins(QPageLayout::Millimeter).toMargins(), QMargins(20, 20, 20, 20));
    QCOMPARE(dialog->maxPage(), 2);

    // Rejecting has to finish the job with printed set to false, not with a failure.
    dialog->reject();
    QTRY_VERIFY(outcome->printed.has_value());
    QCOMPARE(*outcome->printed, false);
}

void TestDesktopPrintService::bytesThatAreNoPdfOpenNoDialog() {
    qRegisterMetaType<QPrintDialog *>();
    DesktopPrintService service;
    QSignalSpy opened(&service, &DesktopPrintService::dialogOpened);
    // A web page, no bytes at all, and data that starts with a PDF header but breaks off.
    for (const QByteArray &bytes : {QByteArray("<!DOCTYPE html><p>Not Found</p>"), QByteArray(),
                                    QByteArray("%PDF-1.4 cut")}) {
        auto outcome = start(service, bytes);
        QTRY_VERIFY(outcome->finished());
        QVERIFY2(!outcome->printed.has_value(),
                 "an unreadable document must fail, not be cancelled");
        QVERIFY(outcome->unreadable.contains(QLatin1String("not a readable PDF")));
    }
    // Checked after the loop, so it covers all three inputs.
    QCOMPARE(opened.size(), 0);
}

// Creates a QApplication, which the print dialog needs as a widget; a GUI-less main would not do.
QTEST_MAIN(TestDesktopPrintService)
#include "tst_desktop_print_service.moc"
