#pragma once

#include "entities/failure.h"

#include <QString>

namespace tallivo::faultText {

// What the door is told about the way to the server, the same on every screen.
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

} // namespace tallivo::faultText
