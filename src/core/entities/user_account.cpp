#include "user_account.h"

#include "json_reader.h"
#include "user.h"

namespace tallivo {

UserAccount UserAccount::fromJson(const Json &object) {
    const JsonReader reader(object, "UserAccount");
    UserAccount account;
    account.firstName = reader.text("firstName");
    account.lastName = reader.text("lastName");
    account.email = reader.text("email");

    reader.verify(JsonKind::text,
                  {"id", "image", "emailInfoErrorText", "company", "userStatus", "covidState"});
    // An object here, although GuestInfo takes the same key as text.
    reader.verify(JsonKind::object, {"calucatedLanguage"});
    reader.record<User>("user");
    return account;
}

} // namespace tallivo
