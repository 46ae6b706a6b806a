#pragma once

#include "entities/failure.h"

#include <QLoggingCategory>
#include <QString>

#include <exception>

// What the door is told when something fails, in one place for every screen. The technical
// description of a fault goes to the console only.
namespace tallivo::faultText {

// The way to the server, the same on every screen.
inline const QString noConnection = QStringLiteral("Keine Verbindung zum Server.");
// The TLS handshake failed, mostly over a certificate that is not trusted; it carried nothing.
inline const QString untrustedCertificate =
    QStringLiteral("Keine sichere Verbindung zum Server: Sein Zertifikat ist nicht "
                   "vertrauenswürdig. Es wurde nichts gesendet.");
// The request went out (or may have), but its answer did not come whole.
inline const QString answerLost =
    QStringLiteral("Die Verbindung zum Server brach ab, bevor seine Antwort vollständig war.");
inline const QString redirectElsewhere =
    QStringLiteral("Der Server leitete die Anfrage an eine andere Adresse weiter. Dorthin wurde "
                   "nichts gesendet.");
inline const QString redirectLoop =
    QStringLiteral("Der Server leitete die Anfrage immer wieder weiter (Weiterleitungsschleife).");
// A request still waiting for its answer after serverSlowAfterMs.
inline constexpr int serverSlowAfterMs = 8000;
inline const QString serverSlow = QStringLiteral("Der Server hat noch nicht geantwortet.");

inline QString redirectText(const RedirectFailure &failure) {
    return failure.kind() == RedirectFailure::Kind::otherOrigin ? redirectElsewhere : redirectLoop;
}

// A failure whose description is itself the text the door reads.
class ShownFailure : public Failure {
public:
    using Failure::Failure;
};

// Why an operation failed, as far as the door is told; each screen words the causes its own way.
enum class Cause {
    shown,                // a MessageFailure or ShownFailure: `text` is its description
    invalidRequest,       // not sent: the address cannot be built from the input
    untrustedCertificate, // not sent: no trusted TLS connection
    redirect,             // redirected where the program does not follow: `text` says which way
    answerLost,           // sent, but the answer broke off
    noConnection,         // no answer at all
    unreadable,           // an answer that is no JSON (object) or not text in its charset
    store,                // the app's own stored data could not be read
    unexpectedData,       // a TypeError: a value of the wrong kind in an answer
    unexpected,           // anything else
};
struct Fault {
    Cause cause;
    QString text;
};
// The cause of a fault thrown by a service or a screen's own checks; its technical description
// goes to the console under `category`.
Fault classify(std::exception_ptr fault, const QLoggingCategory &category);

// The texts of a check-in/out and a lookup, on both screens.
inline const QString expiredToken =
    QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen");
// The banner for the outcome of a check-in/out after a newer action has taken the view: the
// guest's name and what happened (failureText empty for a success).
QString lateOutcome(const QString &guest, bool checksIn, bool checksOut,
                    const QString &failureText);

// The CHECKIN tab.
namespace scan {
inline const QString lookupFailurePrefix = QStringLiteral("Kein gültiges Ticket gefunden: ");
inline const QString invalidInput = QStringLiteral("Ungültige Eingabe");
inline const QString noGuestForId = QStringLiteral("Keinen Gast für diese ID gefunden");
inline const QString checkInOutFailed = QStringLiteral("Ein oder Auschecken ist fehlgeschlagen");
inline const QString unsendableCode =
    QStringLiteral("Dieser Ticket-Code kann nicht an den Server gesendet werden.");
inline const QString unreadableAnswer = QStringLiteral("Die Antwort des Servers ist unlesbar.");
inline const QString storeUnreadable =
    QStringLiteral("Die gespeicherten Daten der App konnten nicht gelesen werden.");
inline const QString unexpectedData =
    QStringLiteral("Die Antwort des Servers enthält unerwartete Daten.");
inline const QString unexpectedFailure = QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
// Added after the faults that leave a check-in/out's outcome unknown.
inline const QString unknownOutcomeSuffix =
    QStringLiteral(" Ob der Gast ein- oder ausgecheckt wurde, ist unbekannt: Bitte im Tab SEARCH "
                   "prüfen, bevor das Ticket nochmal gescannt wird.");
inline const QString unreadableSettings =
    QStringLiteral("Die Scanner-Einstellungen konnten nicht gelesen werden. Bitte im Tab "
                   "SETTINGS die Einstellungen neu auswählen.");
inline const QString uncuttable =
    QStringLiteral("Der gescannte Text enthält ein „?“ vor dem Ticket-Code.");
// Longer than any ticket's text: the field takes no more, and a scan this long was cut.
inline constexpr int maximumScanLength = 2048;
extern const QString scanTooLong;
extern const QString waitingForServer;
// Why a scan overtaken by a newer one was not carried out.
inline const QString overtaken =
    QStringLiteral("Ein neuerer Scan kam zuvor. Bitte das Ticket nochmal scannen.");
inline const QString badgeUnavailable =
    QStringLiteral("Das Namenschild kann nicht gedruckt werden: Die Antwort des Servers nennt kein "
                   "gültiges Namenschild.");
// The banner of a scan that was not carried out.
QString notProcessed(const QString &code, const QString &guest, const QString &reason);

struct Text {
    QString text;
    // A check-in/out that may have been applied although no usable answer says so.
    bool outcomeUnknown = false;
};
// A lookup changes nothing on the server, so only a check-in/out can have an unknown outcome:
// everything but a definite refusal and a failure before sending says so.
Text lookupFault(const Fault &fault);
Text checkInOutFault(const Fault &fault);
} // namespace scan

// A guest row of the SEARCH tab. Nothing was sent:
namespace row {
inline const QString noAnswer =
    QStringLiteral("Keine Antwort vom Server. Bitte die Verbindung prüfen und nochmal versuchen.");
inline const QString unsendableId = QStringLiteral(
    "Die ID dieses Gastes kann nicht an den Server gesendet werden. Es wurde nichts gesendet.");
inline const QString storeFailure = QStringLiteral(
    "Die gespeicherten Daten der App konnten nicht gelesen werden. Es wurde nichts gesendet.");
inline const QString noId =
    QStringLiteral("Dieser Gast hat keine ID und kann nicht ein- oder ausgecheckt werden.");
inline const QString nothingToChange = QStringLiteral("Fehler: Gast bereits ein oder ausgecheckt.");
// Sent, but no usable answer, so the outcome is unknown:
inline const QString answerLost = QStringLiteral(
    "Die Verbindung zum Server brach ab, bevor seine Antwort vollständig war. Bitte in der "
    "Gästeliste prüfen, ob der Gast ein- oder ausgecheckt wurde.");
inline const QString notAnObject = QStringLiteral(
    "Unerwartete Antwort vom Server. Bitte in der Gästeliste prüfen, ob der Gast ein- oder "
    "ausgecheckt wurde.");
inline const QString badLabelAsset = QStringLiteral(
    "Die Antwort des Servers nennt kein gültiges Namenschild. Bitte in der Gästeliste prüfen, ob "
    "der Gast ein- oder ausgecheckt wurde.");
inline const QString unexpectedFailure = QStringLiteral(
    "Ein unerwarteter Fehler ist aufgetreten. Bitte in der Gästeliste prüfen, ob der Gast ein- "
    "oder ausgecheckt wurde.");
// A refusal: the prefix, then its errorMessage or noErrorMessage.
inline const QString unsuccessfulPrefix =
    QStringLiteral("Error: CheckInOut was unsuccessfull - Message: ");
inline const QString noErrorMessage = QStringLiteral("Unbekannter Fehler");
// The row's line while its request is on its way, and once the server is slow to answer.
inline const QString sending = QStringLiteral("Wird gesendet …");
extern const QString awaiting;
// The banner beside the success of a check-in/out whose answer names no usable badge.
QString badgeUnprintable(bool checksIn, bool checksOut);
// A check-in/out that got no answer to judge.
QString sendFault(const Fault &fault);
} // namespace row

} // namespace tallivo::faultText
