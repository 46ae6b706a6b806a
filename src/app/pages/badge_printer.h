#pragma once

#include "app_context.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tallivo {

// Name badge printing for the screens that offer "Namenschild drucken". A screen state owns one
// and hands it its context and banner host. The download goes to the base URL without the session
// token; a body holding "doctype" means that there is no badge.
class BadgePrinter : public QObject {
    Q_OBJECT
public:
    explicit BadgePrinter(QObject *parent = nullptr);

    void setContext(AppContext *context) { m_context = context; }

    // Base URL and label path joined as they are: nothing inserted, removed or escaped.
    static QString badgeAddress(const QString &baseUrl, const QString &labelPath);

    // Reads the base URL anew and starts printUsingPrinting for the badge address without waiting
    // for it. Completes once the download has been started (or could not be: a diagnostic line).
    QCoro::Task<void> onPrintLabelButtonPressed(QString labelPath);

    // GET without any header; "doctype" in the body as text: the banner; otherwise the bytes to
    // the print dialog. A download that fails, an answer that cannot be read, and bytes that the
    // print dialog cannot open each end with a red banner and a diagnostic line with the cause;
    // the screen stays as it is.
    QCoro::Task<void> printUsingPrinting(QString address);

private:
    void fail(const QString &message, const QString &cause);

    QPointer<AppContext> m_context;
};

} // namespace tallivo
