#pragma once

#include "escort_info.h"
#include "json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tallivo {

// The visitor information for a scanned ticket code.
struct GuestInfo {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> internalNote;
    std::optional<QString> eventInternalNote;
    std::optional<qint64> visitorCount;
    std::optional<qint64> checkinCount;
    std::optional<qint64> checkoutCount;
    std::optional<bool> mainGuestCheckedIn;
    std::optional<bool> mainGuestCheckedOut;
    std::optional<Json> mainGuestPresentDates; // a JSON array when present
    std::optional<QList<EscortInfo>> escortPersons;

    static GuestInfo fromJson(const Json &object);

    bool operator==(const GuestInfo &) const = default;
};

} // namespace tallivo
