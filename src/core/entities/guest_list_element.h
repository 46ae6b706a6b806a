#pragma once

#include <QString>

#include <optional>

namespace tallivo {

// One selectable row of a guest list.
struct GuestListElement {
    QString fullName;
    bool isCheckedIn = false;
    bool isEscort = false;
    std::optional<qint64> escortNumber; // the escort's number plus 1
    qint64 checkins = 0;
    bool isSelected = false;

    bool operator==(const GuestListElement &) const = default;
};

} // namespace tallivo
