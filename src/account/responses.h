#pragma once
// The typed answers of the account server's password-recovery and profile operations.
// fromJson raises DecodeError when a required key is missing or of another type;
// toJson writes exactly the record's keys (absent optionals as null).

#include "user.h"

namespace account {

struct ForgetPasswordResponse {
    bool success = false;
    QString message;
    QString sid;  // the id of the SMS verification

    static ForgetPasswordResponse fromJson(const Json &object);
    Json toJson() const;
    friend bool operator==(const ForgetPasswordResponse &, const ForgetPasswordResponse &) = default;
};

struct VerifyCodeResponse {
    bool success = false;
    QString message;
    std::optional<QString> token;  // allows setting a new password

    static VerifyCodeResponse fromJson(const Json &object);
    Json toJson() const;
    friend bool operator==(const VerifyCodeResponse &, const VerifyCodeResponse &) = default;
};

struct UpdatePasswordResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<User> user;

    static UpdatePasswordResponse fromJson(const Json &object);
    Json toJson() const;
    friend bool operator==(const UpdatePasswordResponse &, const UpdatePasswordResponse &) = default;
};

struct UpdateUserResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> key;  // the input field that the message is about
    std::optional<User> user;

    static UpdateUserResponse fromJson(const Json &object);
    Json toJson() const;
    friend bool operator==(const UpdateUserResponse &, const UpdateUserResponse &) = default;
};

}  // namespace account
