#pragma once

#include "json/json.h"

namespace tallivo {

// Keeps no field; decoding only verifies the kinds.
struct User {
    static User fromJson(const Json &object);

    bool operator==(const User &) const = default;
};

} // namespace tallivo
