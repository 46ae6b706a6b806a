#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace tallivo {

// One escort person of a registration.
struct EscortInfo {
    std::optional<qint64> number;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<bool> checkedIn;
    std::optional<bool> checkedOut;
    // The attendance entries of presentDates are only counted, so only their number is kept.
    std::optional<qint64> presentDateEntries;

    // checkedIn is true and checkedOut is not true.
    bool isCheckedIn() const;
    // Number of entries of presentDates, 0 when absent.
    qint64 presentDatesCount() const;

    static EscortInfo fromJson(const Json &object);

    bool operator==(const EscortInfo &) const = default;
};

} // namespace tallivo
