/*
 * Turns a caught exception into German text for the door in two steps. classify() reduces the
 * exception to a Cause, with a text of its own only for shown and redirect faults, and logs the
 * technical details. The functions in scan and row then word that Cause for their screen. The
 * remaining functions build sentences from names and flags and keep no state.
 */
#include "fault_texts.h"

namespace tallivo::faultText {

// Rethrows the stored exception so that the catch clauses can sort it by type. The pointer must
// hold an exception, as rethrowing a null one is undefined. Handlers are tried from top to bottom:
// ShownFailure derives from Failure, so the general Failure handler has to stay below it, or the
// shown text would be lost.
Fault classify(std::exception_ptr fault, const QLoggingCategory &category) {
    const auto logged = [&category](Cause cause, const char *what, const QString &description,
                                    QString text = {}) {
        qCWarning(category).noquote() << what << description;
        return Fault{cause, std::move(text)};
    };
    try {
        std::rethrow_exception(fault);
    } catch (const MessageFailure &failure) {
        // The description is already the door's text, so it is passed on and not logged.
        return {Cause::shown, failure.description()};
    } catch (const ShownFailure &failure) {
        return {Cause::shown, failure.description()};
    } catch (const InvalidRequestFailure &failure) {
        return logged(Cause::invalidRequest, "Not sent:", failure.description());
    } catch (const TlsFailure &failure) {
        return logged(Cause::untrustedCertificate, "TLS failure:", failure.description());
    } catch (const RedirectFailure &failure) {
        return logged(Cause::redirect, "Redirect not followed:", failure.description(),
                      redirectText(failure));
    } catch (const AnswerLostFailure &failure) {
        return logged(Cause::answerLost, "Answer lost:", failure.description());
    } catch (const TransportFailure &failure) {
        return logged(Cause::noConnection, "No connection:", failure.description());
    } catch (const FormatFailure &failure) {
        return logged(Cause::unreadable, "Unreadable answer:", failure.description());
    } catch (const StoreFailure &failure) {
        return logged(Cause::store, "Store failure:", failure.description());
    } catch (const TypeError &error) {
        return logged(Cause::unexpectedData, "Unexpected answer:", error.description());
    } catch (const Failure &failure) {
        return logged(Cause::unexpected, "Failure:", failure.description());
    } catch (const std::exception &error) {
        qCWarning(category) << "Unexpected error:" << error.what();
    } catch (...) {
        qCWarning(category) << "Unexpected error of unknown kind";
    }
    // Reached only from the last two handlers, which log but do not return.
    return {Cause::unexpected, {}};
}

// A non-empty failureText outranks both flags. With neither flag set, the text reads as a
// check-in.
QString lateOutcome(const QString &guest, bool checksIn, bool checksOut,
                    const QString &failureText) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside a guest's name stays
    // as it is.
    if (!failureText.isEmpty())
        return QStringLiteral("Fehler bei %1: %2").arg(guest, failureText);
    if (checksIn && checksOut)
        return QStringLiteral("Erfolgreich ein- und ausgecheckt: %1").arg(guest);
    if (checksOut)
        return QStringLiteral("Erfolgreich ausgecheckt: %1").arg(guest);
    return QStringLiteral("Erfolgreich eingecheckt: %1").arg(guest);
}

namespace scan {

const QString scanTooLong =
    QStringLiteral("Der gescannte Text ist länger als %1 Zeichen und wurde abgeschnitten.")
        .arg(maximumScanLength);
// Built during static initialization, after serverSlow, which the header defines earlier. Static
// initializers in other source files cannot count on it being ready.
const QString waitingForServer =
    serverSlow + QStringLiteral(" Das nächste Ticket kann gescannt werden; die Antwort wird "
                                "gemeldet, sobald sie kommt.");

// Without a code the guest is left out too. Code "A1" with guest "Eva" gives "Ticket A1 (Eva)",
// and without the guest "Ticket A1".
QString notProcessed(const QString &code, const QString &guest, const QString &reason) {
    const QString ticket = code.isEmpty()    ? QStringLiteral("Ein Scan")
                           : guest.isEmpty() ? QStringLiteral("Ticket %1").arg(code)
                                             : QStringLiteral("Ticket %1 (%2)").arg(code, guest);
    return QStringLiteral("%1 wurde nicht bearbeitet: %2").arg(ticket, reason);
}

namespace {

// Shared wording for lookups and check-ins/outs. With sent true, a lost answer gets the suffix and
// outcomeUnknown set; with sent false, the same fault gives the plain sentence. Causes that bypass
// the lambda read the same either way.
Text describe(const Fault &fault, bool sent) {
    const auto unknown = [sent](const QString &text) {
        return sent ? Text{text + unknownOutcomeSuffix, true} : Text{text};
    };
    switch (fault.cause) {
    case Cause::shown:
    case Cause::redirect:
        return {fault.text};
    case Cause::invalidRequest:
        return {unsendableCode};
    case Cause::untrustedCertificate:
        return {untrustedCertificate};
    case Cause::answerLost:
        return unknown(answerLost);
    case Cause::noConnection:
        return {noConnection};
    case Cause::unreadable:
        return unknown(unreadableAnswer);
    case Cause::store:
        return {storeUnreadable};
    case Cause::unexpectedData:
        return unknown(unexpectedData);
    // Leaves the switch without a default label, so compilers can warn when a new Cause is not
    // handled here.
    case Cause::unexpected:
        break;
    }
    return unknown(unexpectedFailure);
}

} // namespace

Text lookupFault(const Fault &fault) {
    return describe(fault, false);
}

Text checkInOutFault(const Fault &fault) {
    return describe(fault, true);
}

} // namespace scan

namespace row {

const QString awaiting =
    serverSlow + QStringLiteral(" Seine Antwort wird abgewartet und gemeldet, sobald sie kommt.");

// Both flags are tested first, since checksOut alone would also match a combined check-in and
// check-out.
QString badgeUnprintable(bool checksIn, bool checksOut) {
    const QString done = checksIn && checksOut ? QStringLiteral("ein- und ausgecheckt")
                         : checksOut           ? QStringLiteral("ausgecheckt")
                                               : QStringLiteral("eingecheckt");
    return QStringLiteral("Der Gast wurde %1, aber das Namenschild kann nicht gedruckt werden: Die "
                          "Antwort des Servers nennt kein gültiges Namenschild.")
        .arg(done);
}

QString sendFault(const Fault &fault) {
    switch (fault.cause) {
    case Cause::untrustedCertificate:
        return untrustedCertificate;
    case Cause::redirect:
        return fault.text;
    // Inside row this name means row's own text, which hides the general one and adds the request
    // to check the guest list.
    case Cause::answerLost:
        return answerLost;
    case Cause::noConnection:
        return noAnswer;
    case Cause::invalidRequest:
        return unsendableId;
    case Cause::store:
        return storeFailure;
    // Takes shown, unreadable, unexpectedData and unexpected; the text of a shown fault is not
    // used here.
    default:
        return unexpectedFailure;
    }
}

} // namespace row

} // namespace tallivo::faultText
