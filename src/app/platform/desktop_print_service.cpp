#include "desktop_print_service.h"

#include "entities/failure.h"
#include "services/logging.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWindow>

#include <chrono>
#include <memory>

namespace tallivo {

namespace {

constexpr qreal renderDpi = 300.0;
constexpr qreal pointsPerInch = 72.0;

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// The window that had the keyboard before the dialog: the program's own main window.
QWindow *windowBeforeDialog() {
    if (QWindow *focused = QGuiApplication::focusWindow())
        return focused;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible() && window->type() == Qt::Window)
            return window;
    }
    return nullptr;
}

bool isFinal(QPdfDocument::Status status) {
    return status == QPdfDocument::Status::Ready || status == QPdfDocument::Status::Error ||
           status == QPdfDocument::Status::Null;
}

} // namespace

DesktopPrintService::DesktopPrintService(QObject *parent)
    : QObject(parent) {}

QPageLayout DesktopPrintService::initialPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

int DesktopPrintService::renderDocument(QPdfDocument &document, QPrinter &printer) {
    const int pageCount = document.pageCount();
    int first = 0;
    int last = pageCount - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = qMin(last, printer.toPage() - 1);
    }
    if (first > last)
        return 0;

    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcPrint) << "The printer could not be started";
        return 0;
    }
    // Painter coordinates are the printable area in device pixels.
    const QRectF area(QPointF(0, 0),
                      printer.pageLayout().paintRectPixels(printer.resolution()).size());
    int printed = 0;
    for (int page = first; page <= last; ++page) {
        if (printed > 0)
            printer.newPage();
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels = (points * (renderDpi / pointsPerInch)).toSize();
        if (pixels.isEmpty())
            continue;
        QImage sheet(pixels, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter onSheet(&sheet);
            onSheet.drawImage(0, 0, document.render(page, pixels));
        }
        // Each page at its own size, shrunk only when it does not fit the printable area.
        QSizeF target = points * (printer.resolution() / pointsPerInch);
        if (target.width() > area.width() || target.height() > area.height())
            target.scale(area.size(), Qt::KeepAspectRatio);
        const QRectF rect(QPointF(area.left() + (area.width() - target.width()) / 2, area.top()),
                          target);
        painter.drawImage(rect, sheet);
        ++printed;
    }
    painter.end();
    return printed;
}

QCoro::Task<bool> DesktopPrintService::printPdf(QByteArray pdf, QString jobName) {
    QPointer self(this);
    std::unique_ptr<QPdfDocument, DeleteLater> document(new QPdfDocument);
    // The buffer lives as long as the document that reads it.
    auto *buffer = new QBuffer(document.get());
    buffer->setData(pdf);
    buffer->open(QIODevice::ReadOnly);
    document->load(buffer);
    // Loading from memory may finish inside load(); only wait when it did not.
    while (!isFinal(document->status())) {
        const auto changed = co_await qCoro(document.get(), &QPdfDocument::statusChanged,
                                            std::chrono::milliseconds{-1});
        if (!changed)
            co_return false;
    }
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1) {
        throw FormatFailure(
            QStringLiteral("The document is not a readable PDF (%1 bytes, status %2, error %3, "
                           "%4 pages)")
                .arg(pdf.size())
                .arg(int(document->status()))
                .arg(int(document->error()))
                .arg(document->pageCount()));
    }

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageLayout(initialPageLayout());
    // Declared after the printer, so it goes first: the dialog refers to the printer.
    auto dialog = std::make_unique<QPrintDialog>(printer.get());
    dialog->setMinMax(1, document->pageCount());
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    const QPointer<QWindow> owner = windowBeforeDialog();
    dialog->open();
    if (self)
        emit dialogOpened(dialog.get());
    const auto result =
        co_await qCoro(dialog.get(), &QDialog::finished, std::chrono::milliseconds{-1});
    // Leave the dialog's own signal emission before it is deleted at the end of this frame.
    co_await QCoro::sleepFor(std::chrono::milliseconds{0});
    // Without a window manager nothing hands the keyboard back once the dialog is gone, and the
    // next scan would go nowhere.
    if (owner)
        owner->requestActivate();
    if (!result || *result != QDialog::Accepted) {
        qCDebug(lcPrint) << "Print dialog cancelled";
        co_return false;
    }
    const int pages = renderDocument(*document, *printer);
    qCInfo(lcPrint) << "Printed" << pages << "page(s) of the badge document";
    co_return pages > 0;
}

} // namespace tallivo
