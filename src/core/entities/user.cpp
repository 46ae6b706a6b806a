#include "user.h"

#include "json_reader.h"

namespace tallivo {

User User::fromJson(const Json &object) {
    const JsonReader reader(object, "User");
    reader.verify(JsonKind::text,
                  {"id", "created", "lastModified", "email", "userStatus", "language"});
    reader.verify(JsonKind::boolean, {"isAccount", "tfaEnabled"});
    return User{};
}

} // namespace tallivo
