#pragma once

#include "platform/print_service.h"

#include <QObject>
#include <QPageLayout>

class QPdfDocument;
class QPrinter;
class QPrintDialog;

namespace tallivo {

// The desktop print dialog for a PDF document. The dialog is opened without a parent and with
// open(), so the program's window, and with it the scan field, stays usable while it is shown.
// The pages are rendered by Qt PDF onto the printer at the layout the dialog ends with.
class DesktopPrintService : public QObject, public PrintService {
    Q_OBJECT
public:
    explicit DesktopPrintService(QObject *parent = nullptr);

    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;

    // A4 portrait with 2 cm on every side: what the dialog offers first.
    static QPageLayout initialPageLayout();
    // Renders the pages that the printer's range asks for (all by default) at about 300 dpi onto
    // white pages, each at its own size and shrunk to the printable area when larger. Returns the
    // number of pages printed.
    static int renderDocument(QPdfDocument &document, QPrinter &printer);

signals:
    // The dialog of a print job has just been opened (for diagnostics and tests).
    void dialogOpened(QPrintDialog *dialog);
};

} // namespace tallivo
