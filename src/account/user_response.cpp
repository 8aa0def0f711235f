/*
 * Turns the account server's text answer into a User. An explicit refusal raises JsonFailure
 * before "user" is looked for.
 */
#include "user_response.h"

#include "json_reader.h"

namespace account {

User readUserResponse(const QString &body) {
    Json answer = parseJsonText(body.toUtf8(), QStringLiteral("The account server's answer"));
    const JsonReader reader(answer, "account server answer");
    const Json *success = reader.optionalValue("success");
    if (success && *success == false)
        throw JsonFailure(std::move(answer));
    const Json *user = reader.optionalValue("user");
    if (!user)
        reader.fail("user", "is missing");
    return User::fromJson(*user);
}

}  // namespace account
