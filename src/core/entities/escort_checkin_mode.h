#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tallivo {

// Which persons of a registration a scan acts on.
enum class EscortCheckinMode { manualSelection, all, mainGuestOnly };

const QList<EscortCheckinMode> &allEscortCheckinModes();
// "EscortCheckinMode.manualSelection" and so on.
QString toStoredText(EscortCheckinMode mode);
std::optional<EscortCheckinMode> escortCheckinModeFromStoredText(const QString &text);

} // namespace tallivo
