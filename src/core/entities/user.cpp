/*
 * Checks a JSON object against the user key lists and returns an empty User, or throws TypeError.
 */
#include "user.h"

#include "record_keys.h"
#include "json/json_reader.h"

namespace tallivo {

User User::fromJson(const Json &object) {
    const JsonReader reader(object, "User");
    reader.verify(recordKeys::user);
    return User{};
}

} // namespace tallivo
