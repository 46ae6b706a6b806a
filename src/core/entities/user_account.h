#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace tallivo {

// The account of a registration's main guest.
struct UserAccount {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;

    static UserAccount fromJson(const Json &object);

    bool operator==(const UserAccount &) const = default;
};

} // namespace tallivo
