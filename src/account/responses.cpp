/*
 * Decodes and encodes the recovery and profile answer records through JsonReader, with a nested
 * "user" handled by User's own fromJson and toJson. Required keys raise DecodeError when missing,
 * and optional ones read as absent for null. Every toJson writes each key of its record, with null
 * for an absent optional.
 */
#include "responses.h"

#include "json_reader.h"

namespace account {

namespace {

// An absent or null "user" gives nothing, while a present one must decode fully and its
// DecodeError propagates.
std::optional<User> optionalUser(const JsonReader &reader) {
    const Json *user = reader.optionalValue("user");
    return user ? std::optional(User::fromJson(*user)) : std::nullopt;
}

Json optionalJson(const std::optional<User> &user) {
    return user ? user->toJson() : Json(nullptr);
}

}  // namespace

ForgetPasswordResponse ForgetPasswordResponse::fromJson(const Json &object) {
    const JsonReader r(object, "ForgetPasswordResponse");
    // All three keys are required here, so an answer without "sid" fails to decode.
    return {r.boolean("success"), r.text("message"), r.text("sid")};
}

Json ForgetPasswordResponse::toJson() const {
    return Json{{"success", success}, {"message", message.toStdString()}, {"sid", sid.toStdString()}};
}

VerifyCodeResponse VerifyCodeResponse::fromJson(const Json &object) {
    const JsonReader r(object, "VerifyCodeResponse");
    // "token" may be missing or null, but "message" is required.
    return {r.boolean("success"), r.text("message"), r.optionalText("token")};
}

Json VerifyCodeResponse::toJson() const {
    return Json{{"success", success}, {"message", message.toStdString()}, {"token", optionalJson(token)}};
}

UpdatePasswordResponse UpdatePasswordResponse::fromJson(const Json &object) {
    const JsonReader r(object, "UpdatePasswordResponse");
    // This record and UpdateUserResponse need only "success"; everything else is optional.
    return {r.boolean("success"), r.optionalText("message"), optionalUser(r)};
}

Json UpdatePasswordResponse::toJson() const {
    return Json{{"success", success}, {"message", optionalJson(message)}, {"user", optionalJson(user)}};
}

UpdateUserResponse UpdateUserResponse::fromJson(const Json &object) {
    const JsonReader r(object, "UpdateUserResponse");
    return {r.boolean("success"), r.optionalText("message"), r.optionalText("key"), optionalUser(r)};
}

Json UpdateUserResponse::toJson() const {
    return Json{{"success", success},
                {"message", optionalJson(message)},
                {"key", optionalJson(key)},
                {"user", optionalJson(user)}};
}

}  // namespace account
