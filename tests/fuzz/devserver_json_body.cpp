// JSON request bodies as the devserver's chat handlers read them, field by field, and the
// claims of a signed user token. A wrong type must be the service's input error, never a
// crash or another exception.
// Input: a JSON body. It is also signed as token claims, so that the claim checks behind
// the signature are reached.

#include "chat_error.h"
#include "chat_input.h"
#include "jwt.h"
#include "support/fuzz_input.h"

namespace {

// The fields the chat handlers read, with the reader each uses, to the depth they read.
void readFields(const dev::Json &body, int depth = 0) {
    if (depth > 3)
        return;
    using namespace dev::chat;
    for (const char *key : {"id", "text", "type", "parent_id", "user_id", "name", "image", "query", "next"})
        optText(body, key);
    for (const char *key : {"watch", "state", "presence", "hard", "skip_push", "hide_history", "silent"})
        optBool(body, key);
    for (const char *key : {"limit", "offset", "member_limit", "message_limit", "timeout"})
        optInt(body, key);
    boundedInt(body, "limit", 10, 100, "limit");
    boundedInt(body, "offset", 0, 1000, "offset");
    for (const char *key : {"data", "message", "filter_conditions", "set", "user_details", "channel"})
        readFields(optObject(body, key), depth + 1);
    for (const char *key : {"members", "add_members", "remove_members", "user_ids"})
        idList(optArray(body, key), key);
    for (const char *key : {"unset", "cids", "fields"})
        textList(optArray(body, key), key);
    for (const char *key : {"sort", "attachments", "users"})
        for (const dev::Json &item : optArray(body, key))
            if (item.is_object())
                readFields(item, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    try {
        readFields(dev::chat::objectBody(input));
    } catch (const dev::chat::ChatError &) {
    }
    // Claims are what the devserver itself signs: the body's plain top-level values.
    const nlohmann::json body = nlohmann::json::parse(input.constData(), input.constData() + input.size(), nullptr, false);
    if (!body.is_object())
        return 0;
    nlohmann::json claims = nlohmann::json::object();
    for (const auto &[key, value] : body.items())
        if (value.is_primitive())
            claims[key] = value;
    dev::jwt::verify(dev::jwt::sign(claims, "fuzz-secret"), "fuzz-secret");
    return 0;
}
