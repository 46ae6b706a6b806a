#pragma once

#include "json/json.h"

#include <QtGlobal>

#include <optional>

namespace tallivo {

// One person in a check-in/out request.
struct CheckInOutGuest {
    bool mainGuest = false;
    std::optional<bool> escortPerson;         // null for the main guest
    std::optional<qint64> escortPersonNumber; // 0-based position in escortPersons as received

    static CheckInOutGuest forMainGuest();
    static CheckInOutGuest forEscort(qint64 position);

    // Exactly mainGuest, escortPerson, escortPersonNumber in this order; nulls are written.
    OrderedJson toJson() const;

    bool operator==(const CheckInOutGuest &) const = default;
};

} // namespace tallivo
