#pragma once
// Inside the decoder: turning simdjson elements into the kit's models. Private to the
// kit (simdjson is not part of its public interface).

#include "chatkit/core/error.h"
#include "chatkit/models/channel_data.h"
#include "chatkit/models/event.h"
#include "chatkit/wire/interning.h"

#include <simdjson.h>

#include <initializer_list>
#include <string_view>

namespace chatkit::wire {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Everything a decoding pass shares: the interners.
struct DecodeContext {
    UserInterner &users;
    StringPool &pool;

    QString text(element e) const;    // a string value, else empty
    QString pooled(element e) const;  // same, shared through the pool (short repeated texts)
    Timestamp time(element e) const;  // an RFC 3339 string, else 0
    static std::optional<qint64> integer(element e);
    static bool boolean(element e, bool fallback = false);
    QStringList texts(element e) const;  // an array of strings (others skipped)

    UserPtr user(element e);  // null for a non-object or a user without id
    User userFields(object o);
    OwnUser ownUser(element e);
    Attachment attachment(element e);
    Reaction reaction(element e);
    Message message(element e);
    Member member(element e);
    Read read(element e);
    ChannelConfig config(element e);
    ChannelData channel(element e);
    ChannelStateData channelState(element e);
    Event event(element e);

    QList<Message> messages(element e);
    QList<Member> members(element e);
    QList<UserPtr> userList(element e);
};

// Any JSON value as ordered JSON (custom data keeps its key order).
Json toJson(element e);

inline bool oneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys)
        if (k == key)
            return true;
    return false;
}

// Keeps an unknown key's value as custom data.
inline void keep(Json &extra, std::string_view key, element value) {
    if (extra.is_null())
        extra = Json::object();
    extra[std::string(key)] = toJson(value);
}

// Parses `data` with `parser`; throws ChatError(Decode) when it is not JSON.
element parseDocument(simdjson::dom::parser &parser, QByteArrayView data);
// The document's top-level object; throws ChatError(Decode) otherwise.
object rootObject(element e);

}  // namespace chatkit::wire
