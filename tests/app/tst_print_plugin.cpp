// The program's print service lives in a plug-in loaded at the first badge. A plug-in that is
// missing or is not the print plug-in ends each print in the red banner of a badge that cannot be
// printed; the real one opens the print dialog.

#include "app_fixture.h"
#include "await_task.h"
#include "badge_printer.h"
#include "plugin_files.h"
#include "plugin_print_service.h"
#include "snackbar_manager_state.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QSignalSpy>
#include <QTest>

using namespace tallivo;

namespace {

const QString cannotOpen =
    QStringLiteral("Das Namenschild konnte nicht zum Drucken geöffnet werden.");

QByteArray onePagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 300, 100), Qt::black);
    painter.end();
    return bytes;
}

// Closes every print dialog that opens; counts them.
int rejectOpenDialogs() {
    int closed = 0;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(widget); dialog && dialog->isVisible()) {
            dialog->reject();
            ++closed;
        }
    }
    return closed;
}

} // namespace

class TestPrintPlugin : public QObject {
    Q_OBJECT

private slots:
    void eachBadge_data();
    void eachBadge();
};

void TestPrintPlugin::eachBadge_data() {
    plugin_test::addPluginFileRows("printable", "print plug-in",
                                   QStringLiteral(TALLIVO_PRINT_PLUGIN));
}

// Two badges in a row: the dialog each time, or a red banner each time and the program goes on.
void TestPrintPlugin::eachBadge() {
    QFETCH(QString, pluginFile);
    QFETCH(bool, printable);

    testing::AppFixture app;
    QVERIFY(app.start());
    PluginPrintService printService(pluginFile);
    AppContext context(app.services(), &printService, nullptr);
    SnackbarManagerState snackbar;
    QSignalSpy banners(&snackbar, &SnackbarManagerState::bannerRequested);
    BadgePrinter printer;
    printer.setContext(&context);
    context.setBanners(&snackbar);
    const QString address = app.server.baseUrl().toString() + QStringLiteral("badges/x.pdf");

    int dialogs = 0;
    for (int press = 1; press <= 2; ++press) {
        app.server.respondNextOnce("badges/x.pdf", 200, onePagePdf(),
                                   {{"Content-Type", "application/pdf"}});
        // Runs until its dialog is closed.
        QCoro::Task<void> print = printer.printUsingPrinting(address);
        QTRY_VERIFY((dialogs += rejectOpenDialogs()) >= press || banners.size() >= press);
        awaitTask(std::move(print));
    }
    QTest::qWait(50); // nothing else follows
    if (printable) {
        QCOMPARE(dialogs, 2);
        QCOMPARE(banners.size(), 0);
        QVERIFY(printService.load().isEmpty());
    } else {
        QCOMPARE(dialogs, 0);
        QCOMPARE(banners.size(), 2);
        for (const QList<QVariant> &banner : std::as_const(banners)) {
            QCOMPARE(banner.at(0).toString(), cannotOpen);
            QVERIFY(banner.at(1).toBool());
        }
        QVERIFY(!printService.load().isEmpty());
    }
}

QTEST_MAIN(TestPrintPlugin)
#include "tst_print_plugin.moc"
