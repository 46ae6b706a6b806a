/*
 * Decodes an account by keeping three optional texts, then checking other keys and the nested user
 * without storing them.
 */
#include "user_account.h"

#include "record_keys.h"
#include "user.h"
#include "json/json_reader.h"

namespace tallivo {

UserAccount UserAccount::fromJson(const Json &object) {
    const JsonReader reader(object, "UserAccount");
    UserAccount account;
    account.firstName = reader.text("firstName");
    account.lastName = reader.text("lastName");
    account.email = reader.text("email");

    reader.verify(recordKeys::account);
    // A failure inside is prefixed with this record's path, as in "UserAccount.user: User.email:
    // expected text, got integer".
    reader.verifyRecord<User>("user");
    return account;
}

} // namespace tallivo
