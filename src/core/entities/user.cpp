#include "user.h"

#include "json_reader.h"
#include "record_keys.h"

namespace tallivo {

User User::fromJson(const Json &object) {
    const JsonReader reader(object, "User");
    reader.verify(recordKeys::user);
    return User{};
}

} // namespace tallivo
