#pragma once
// HS256 JSON Web Tokens: the user tokens of the chat and feed services.

#include <QByteArray>
#include <QDateTime>
#include <nlohmann/json.hpp>

namespace dev::jwt {

enum class Failure {
    None,
    Missing,      // no token at all
    Malformed,    // not three base64url parts, bad JSON, or an algorithm other than HS256
    Signature,    // HMAC mismatch
    Expired,      // exp <= now
    NotYetValid,  // nbf in the future
    IssuedLater,  // iat in the future
    NoUser,       // no string user_id claim
};

struct Verified {
    Failure failure = Failure::None;
    nlohmann::json claims;
    QString userId;
    bool ok() const { return failure == Failure::None; }
};

QByteArray sign(const nlohmann::json &claims, const QByteArray &secret);
Verified verify(const QByteArray &token, const QByteArray &secret,
                const QDateTime &now = QDateTime::currentDateTimeUtc());
const char *describe(Failure failure);

}  // namespace dev::jwt
