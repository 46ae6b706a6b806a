#pragma once

#include "../entities/scanner_settings.h"
#include "service_context.h"

#include <QCoroTask>

namespace tallivo {

class ScannerSettingsService {
public:
    explicit ScannerSettingsService(ServiceContext context);

    // Defaults when either key is absent or empty; throws Failure naming the value when a stored
    // name matches no value.
    QCoro::Task<ScannerSettings> getScannerSettings();
    // scanner_checkin_mode first, completed, then scanner_escort_checkin_mode.
    QCoro::Task<void> setScannerSettings(ScannerSettings settings);

private:
    ServiceContext m_context;
};

} // namespace tallivo
