/*
 * Holds a check-in mode and an escort check-in mode as one comparable value.
 */
#pragma once

#include "checkin_mode.h"
#include "escort_checkin_mode.h"

namespace tallivo {

struct ScannerSettings {
    CheckinMode checkinMode = CheckinMode::checkInAndOut;
    EscortCheckinMode escortCheckinMode = EscortCheckinMode::manualSelection;

    // Only declared here, because the struct is still incomplete inside its own body.
    static const ScannerSettings defaults;

    bool operator==(const ScannerSettings &) const = default;
};

} // namespace tallivo
