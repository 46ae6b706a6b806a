/*
 * Converts check-in modes to their stored text and back. Both directions use valueName(), so a
 * renamed value would no longer match text stored earlier.
 */
#include "checkin_mode.h"

namespace tallivo {

namespace {

QString valueName(CheckinMode mode) {
    switch (mode) {
    case CheckinMode::checkIn:
        return QStringLiteral("checkIn");
    case CheckinMode::checkOut:
        return QStringLiteral("checkOut");
    case CheckinMode::checkInAndOut:
        return QStringLiteral("checkInAndOut");
    }
    // A new mode needs its own case above, as reaching this point is undefined behaviour.
    Q_UNREACHABLE();
}

} // namespace

const QList<CheckinMode> &allCheckinModes() {
    static const QList<CheckinMode> modes{CheckinMode::checkIn, CheckinMode::checkOut,
                                          CheckinMode::checkInAndOut};
    return modes;
}

QString toStoredText(CheckinMode mode) {
    return QStringLiteral("CheckinMode.") + valueName(mode);
}

std::optional<CheckinMode> checkinModeFromStoredText(const QString &text) {
    const qsizetype stop = text.indexOf(u'.');
    // In "CheckinMode.checkOut" the stop is at 11, so the name starts at 12.
    const QStringView name = stop < 0 ? QStringView(text) : QStringView(text).mid(stop + 1);
    for (CheckinMode mode : allCheckinModes()) {
        if (name == valueName(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace tallivo
