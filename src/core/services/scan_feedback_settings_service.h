#pragma once

#include "service_context.h"

#include <QCoroTask>
#include <QList>

namespace tallivo {

// How the door is told about a result, and how long a ticket just checked in or out is held back
// from a second read. Kept beside the scanner modes, under keys of its own.
struct ScanFeedbackSettings {
    // 0: off.
    int repeatGuardSeconds = 3;
    bool resultSound = true;
    bool resultTint = true;

    static const ScanFeedbackSettings defaults;
    // The guard times offered, in the order shown.
    static const QList<int> repeatGuardChoices;

    bool operator==(const ScanFeedbackSettings &) const = default;
};

class ScanFeedbackSettingsService {
public:
    static const QString repeatGuardKey;
    static const QString resultSoundKey;
    static const QString resultTintKey;

    explicit ScanFeedbackSettingsService(ServiceContext context);

    // Never fails: a store that cannot be read gives the defaults, and a stored value that is not
    // one of the choices gives the default of that value alone.
    QCoro::Task<ScanFeedbackSettings> getScanFeedbackSettings();
    // Each writes its own key; throws StoreFailure when the store cannot persist it.
    QCoro::Task<void> setRepeatGuardSeconds(int seconds);
    QCoro::Task<void> setResultSound(bool on);
    QCoro::Task<void> setResultTint(bool on);

private:
    ServiceContext m_context;
};

} // namespace tallivo
