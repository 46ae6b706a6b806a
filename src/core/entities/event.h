#pragma once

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

    bool operator==(const Event &) const = default;
};

} // namespace tallivo
