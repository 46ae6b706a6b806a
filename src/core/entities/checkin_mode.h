#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tallivo {

// What a scan or check-in action does with a person's attendance. The order is the index used by
// the settings screen.
enum class CheckinMode { checkIn, checkOut, checkInAndOut };

const QList<CheckinMode> &allCheckinModes();
// "CheckinMode.checkIn" and so on.
QString toStoredText(CheckinMode mode);
// What follows the first full stop (the whole text without one), matched exactly with case.
std::optional<CheckinMode> checkinModeFromStoredText(const QString &text);

} // namespace tallivo
