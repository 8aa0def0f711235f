// The account server's answers: the user answer of sign-in, sign-up and profile reads,
// the password-recovery and profile-update records, and the stored user record.

#include "responses.h"
#include "support/fuzz_input.h"
#include "user_response.h"

#include "json_reader.h"

namespace {
template <typename Decode>
void decodeAccount(Decode &&decode) {
    try {
        decode();
    } catch (const account::AccountError &) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace account;
    const QByteArray body = fuzz::bytes(data, size);
    decodeAccount([&] { readUserResponse(QString::fromUtf8(body)); });
    decodeAccount([&] { User::fromJsonString(QString::fromUtf8(body)); });
    Json json;
    try {
        json = parseJsonText(body, QStringLiteral("fuzz input"));
    } catch (const AccountError &) {
        return 0;
    }
    decodeAccount([&] { ForgetPasswordResponse::fromJson(json); });
    decodeAccount([&] { VerifyCodeResponse::fromJson(json); });
    decodeAccount([&] { UpdatePasswordResponse::fromJson(json); });
    decodeAccount([&] { UpdateUserResponse::fromJson(json); });
    return 0;
}
