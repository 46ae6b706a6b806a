#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace tallivo {

// The operating system's print dialog for a PDF document.
class PrintService {
public:
    virtual ~PrintService() = default;
    // Opens the dialog with the job name, A4 with 2 cm margins offered first, and the document
    // rendered at whatever layout the dialog asks for. Completes when the dialog is closed; the
    // result tells whether the job was printed. Never blocks the event loop. Bytes that cannot be
    // opened as a PDF open no dialog: the task fails with FormatFailure naming the cause.
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
};

} // namespace tallivo
