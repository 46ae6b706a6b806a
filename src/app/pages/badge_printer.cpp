/*
 * Downloads a guest's badge and hands it to the print service. onPrintLabelButtonPressed() waits
 * for the base URL, joins it with the label path and starts printUsingPrinting() detached, which
 * downloads, checks and prints. The object or its context can vanish during a wait, so both
 * coroutines test for that before going on with members. Download and opening problems reach the
 * user through fail(); a missing base URL, context or print service is only logged.
 */
#include "badge_printer.h"

#include "entities/failure.h"
#include "net/http_client.h"
#include "platform/print_service.h"
#include "services/detached.h"
#include "services/domain_service.h"
#include "services/logging.h"

namespace tallivo {

namespace {

const QString noBadgeText = QStringLiteral("Kein Namenschild zum drucken verfügbar");
const QString cannotOpenText =
    QStringLiteral("Das Namenschild konnte nicht zum Drucken geöffnet werden.");
const QString downloadFailedText = QStringLiteral(
    "Das Namenschild konnte nicht geladen werden. Bitte die Verbindung prüfen und nochmal "
    "versuchen.");

} // namespace

BadgePrinter::BadgePrinter(QObject *parent)
    : QObject(parent) {}

QString BadgePrinter::badgeAddress(const QString &baseUrl, const QString &labelPath) {
    // Joined without adding or removing a slash: "a/" and "b" give "a/b", "a" and "b" give "ab".
    return baseUrl + labelPath;
}

QCoro::Task<void> BadgePrinter::onPrintLabelButtonPressed(QString labelPath) {
    // Turns null when the object is destroyed during a wait, while a plain this would dangle
    // unnoticed.
    QPointer self(this);
    if (!m_context) {
        qCWarning(lcPrint) << "Badge print pressed without an application context";
        co_return;
    }
    QString baseUrl;
    try {
        baseUrl = co_await DomainService(m_context->services()).getDomain();
    } catch (const Failure &failure) {
        qCWarning(lcPrint).noquote()
            << "Badge print: base URL unavailable:" << failure.description();
        co_return;
    }
    if (!self || !m_context)
        co_return;
    startDetached(printUsingPrinting(badgeAddress(baseUrl, labelPath)), "badge print");
}

// Takes the address by value, because the coroutine runs on after the caller's temporary string is
// gone.
QCoro::Task<void> BadgePrinter::printUsingPrinting(QString address) {
    QPointer self(this);
    if (!m_context)
        co_return;
    // Tolerant parsing: the server's label path is requested as given, a blank in it included.
    const QUrl url(address);
    // A base URL without a scheme yields a relative URL, which can still count as valid and so
    // needs its own test.
    if (!url.isValid() || url.isRelative()) {
        fail(cannotOpenText, QStringLiteral("malformed address: ") + url.errorString());
        co_return;
    }
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    // Declared outside the try block because the checks and the printing below still use them.
    HttpResponse response;
    QString text;
    try {
        response = co_await m_context->services().http->send(std::move(request));
        if (!self || !m_context)
            co_return;
        // Decoded inside the try block, as a body that is not valid in its charset throws. The
        // text serves only the test for a web page; printing takes the raw bytes.
        text = response.text();
    } catch (const TransportFailure &failure) {
        // A connection problem may pass, so its banner asks the user to try again, unlike the one
        // for an unusable address or body.
        if (self)
            fail(downloadFailedText, QStringLiteral("download failed: ") + failure.description());
        co_return;
    } catch (const Failure &failure) {
        // An address the client refuses to send as given, or a body not valid in its charset.
        if (self)
            fail(cannotOpenText, QStringLiteral("unusable download: ") + failure.description());
        co_return;
    }
    qCDebug(lcPrint) << "Badge download answered with status" << response.statusCode;
    // An answer containing this word is taken for a web page sent in place of a badge. The content
    // decides here, not the status code, which is merely logged.
    if (text.contains(QLatin1String("doctype"))) {
        if (auto *banners = bannersOf(m_context))
            banners->showSnackBar(noBadgeText, true);
        qCInfo(lcPrint).noquote() << noBadgeText;
        co_return;
    }
    PrintService *printService = m_context->printService();
    if (!printService) {
        qCWarning(lcPrint) << "Badge print: no print service";
        co_return;
    }
    try {
        const bool printed =
            co_await printService->printPdf(response.body, QStringLiteral("Document"));
        qCDebug(lcPrint) << "Print dialog closed; printed:" << printed;
    } catch (const Failure &failure) {
        // Bytes Qt PDF cannot open, or no print service to open them (its plug-in is missing).
        if (self)
            fail(cannotOpenText, QStringLiteral("status %1, %2 bytes: %3")
                                     .arg(response.statusCode)
                                     .arg(response.body.size())
                                     .arg(failure.description()));
    }
}

void BadgePrinter::fail(const QString &message, const QString &cause) {
    // The technical cause goes to the log alone, and the user sees only the message. Without a
    // banner host this log line is all that remains.
    qCWarning(lcPrint).noquote() << "Badge print:" << cause;
    if (auto *banners = bannersOf(m_context))
        banners->showSnackBar(message, true);
}

} // namespace tallivo
