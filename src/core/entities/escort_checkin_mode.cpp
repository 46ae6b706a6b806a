/*
 * Converts escort modes to their stored text and back, with valueName() as the single source of
 * the names. Parsing walks allEscortCheckinModes(), so a mode left out of that list could be
 * written but not read back.
 */
#include "escort_checkin_mode.h"

namespace tallivo {

namespace {

QString valueName(EscortCheckinMode mode) {
    switch (mode) {
    case EscortCheckinMode::manualSelection:
        return QStringLiteral("manualSelection");
    case EscortCheckinMode::all:
        return QStringLiteral("all");
    case EscortCheckinMode::mainGuestOnly:
        return QStringLiteral("mainGuestOnly");
    }
    Q_UNREACHABLE();
}

} // namespace

const QList<EscortCheckinMode> &allEscortCheckinModes() {
    static const QList<EscortCheckinMode> modes{EscortCheckinMode::manualSelection,
                                                EscortCheckinMode::all,
                                                EscortCheckinMode::mainGuestOnly};
    return modes;
}

QString toStoredText(EscortCheckinMode mode) {
    return QStringLiteral("EscortCheckinMode.") + valueName(mode);
}

std::optional<EscortCheckinMode> escortCheckinModeFromStoredText(const QString &text) {
    const qsizetype stop = text.indexOf(u'.');
    // The part before the stop is not compared: "EscortCheckinMode.all" and plain "all" both give
    // all. A text that ends at its first stop leaves an empty name and gives no mode.
    const QStringView name = stop < 0 ? QStringView(text) : QStringView(text).mid(stop + 1);
    for (EscortCheckinMode mode : allEscortCheckinModes()) {
        if (name == valueName(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace tallivo
