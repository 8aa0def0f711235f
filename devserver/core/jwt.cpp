/*
 * Signs and checks HS256 JSON Web Tokens: an HMAC-SHA256 over the text "header.payload", each part
 * base64url-encoded without padding. sign builds a fixed header, serialises the claims and appends
 * the encoded MAC. verify runs its checks in a fixed order and records only the first that fails
 * in Verified::failure, filling claims and userId as it goes. describe turns a failure into a
 * message.
 */
#include "jwt.h"

#include "json_number.h"

#include <QMessageAuthenticationCode>

#include <cmath>

namespace dev::jwt {

namespace {
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray mac(const QByteArray &data, const QByteArray &secret) {
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

// Looks at every byte even after a mismatch, so the time taken does not depend on where the first
// difference lies; only a length difference returns early.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<QByteArray> decodePart(const QByteArray &part) {
    auto result = QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding);
    // Nothing is returned when Qt reports the base64url decode of a part as failed.
    if (!result)
        return std::nullopt;
    return *result;
}
}  // namespace

QByteArray sign(const nlohmann::json &claims, const QByteArray &secret) {
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kB64);
    const QByteArray payload = QByteArray::fromStdString(claims.dump()).toBase64(kB64);
    const QByteArray input = header + '.' + payload;
    // The MAC covers exactly the encoded text before the last dot, which is what verify
    // recomputes.
    return input + '.' + mac(input, secret).toBase64(kB64);
}

Verified verify(const QByteArray &token, const QByteArray &secret, const QDateTime &now) {
    Verified out;
    if (token.isEmpty()) {
        out.failure = Failure::Missing;
        return out;
    }
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) {
        out.failure = Failure::Malformed;
        return out;
    }
    const auto header = decodePart(parts[0]);
    const auto payload = decodePart(parts[1]);
    const auto signature = decodePart(parts[2]);
    if (!header || !payload || !signature) {
        out.failure = Failure::Malformed;
        return out;
    }
    const auto headerJson = nlohmann::json::parse(header->toStdString(), nullptr, false);
    // Any header that is not exactly {"alg": "HS256", ...} is refused (a non-text "alg" too).
    const auto alg = headerJson.is_object() ? headerJson.find("alg") : headerJson.end();
    if (alg == headerJson.end() || !alg->is_string() || alg->get<std::string>() != "HS256") {
        out.failure = Failure::Malformed;
        return out;
    }
    // The MAC is recomputed over the two parts as received, not re-encoded from the decoded JSON,
    // so any change to their text fails here; the payload is parsed only after this passes.
    if (!constantTimeEqual(*signature, mac(parts[0] + '.' + parts[1], secret))) {
        out.failure = Failure::Signature;
        return out;
    }
    out.claims = nlohmann::json::parse(payload->toStdString(), nullptr, false);
    if (!out.claims.is_object()) {
        out.failure = Failure::Malformed;
        return out;
    }
    const qint64 seconds = now.toSecsSinceEpoch();
    auto number = [&](const char *key) -> std::optional<qint64> {
        // Times may carry a fraction of a second; a time out of range counts as absent.
        auto it = out.claims.find(key);
        if (it == out.claims.end())
            return std::nullopt;
        // A float is cut toward zero first: exp 1700000000.9 becomes 1700000000.
        return it->is_number_float() ? wholeNumber(nlohmann::json(std::trunc(it->get<double>()))) : wholeNumber(*it);
    };
    // With now at 1000: exp 1000 is Expired (<=), nbf 1001 is NotYetValid, iat 1005 passes and iat
    // 1006 is IssuedLater, five seconds of leeway. claims stays filled when a time check fails.
    if (auto exp = number("exp"); exp && *exp <= seconds)
        out.failure = Failure::Expired;
    else if (auto nbf = number("nbf"); nbf && *nbf > seconds)
        out.failure = Failure::NotYetValid;
    else if (auto iat = number("iat"); iat && *iat > seconds + 5)
        out.failure = Failure::IssuedLater;
    else if (auto it = out.claims.find("user_id"); it == out.claims.end() || !it->is_string())
        out.failure = Failure::NoUser;
    else
        out.userId = QString::fromStdString(it->get<std::string>());
    return out;
}

const char *describe(Failure failure) {
    switch (failure) {
    case Failure::None: return "ok";
    case Failure::Missing: return "token is missing";
    case Failure::Malformed: return "token is malformed";
    case Failure::Signature: return "token signature is invalid";
    case Failure::Expired: return "token is expired";
    case Failure::NotYetValid: return "token is not valid yet";
    case Failure::IssuedLater: return "token used before issue at (iat)";
    case Failure::NoUser: return "token has no user_id claim";
    }
    // Reached only for a value outside the listed enumerators.
    return "token is invalid";
}

}  // namespace dev::jwt
