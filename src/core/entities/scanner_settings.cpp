/*
 * Defines the shared defaults; the values repeat the header's member initializers, so change both
 * together.
 */
#include "scanner_settings.h"

namespace tallivo {

const ScannerSettings ScannerSettings::defaults{CheckinMode::checkInAndOut,
                                                EscortCheckinMode::manualSelection};

} // namespace tallivo
