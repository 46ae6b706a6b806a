#pragma once

#include "escort_info.h"
#include "json/json.h"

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
    // Number of entries of mainGuestPresentDates: the entries themselves are never used.
    std::optional<qint64> mainGuestPresentDateEntries;
    std::optional<QList<EscortInfo>> escortPersons;

    // Number of entries of mainGuestPresentDates, 0 when absent.
    qint64 mainGuestPresentDatesCount() const;

    static GuestInfo fromJson(const Json &object);

    bool operator==(const GuestInfo &) const = default;
};

} // namespace tallivo
