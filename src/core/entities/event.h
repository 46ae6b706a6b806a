#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace tallivo {

// One element of the event list.
struct Event {
    std::optional<QString> id;
    std::optional<QString> displayName;
    std::optional<QString> status;
    std::optional<QString> visibility;
    std::optional<bool> useDate;
    std::optional<qint64> endDate; // milliseconds since the Unix epoch

    // Throws TypeError when a known key holds a value of the wrong kind.
    static Event fromJson(const Json &object);

    bool operator==(const Event &) const = default;
};

} // namespace tallivo
