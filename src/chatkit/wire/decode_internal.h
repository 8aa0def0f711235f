#pragma once
// Inside the decoder: turning simdjson elements into the kit's models. Private to the
// kit (simdjson is not part of its public interface).

#include "chatkit/core/error.h"
#include "chatkit/models/channel_data.h"
#include "chatkit/models/event.h"
#include "chatkit/wire/interning.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace chatkit::wire {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Everything a decoding pass shares: the interners.
struct DecodeContext {
    UserInterner &users;
    StringPool &pool;
    UserMemo &userMemo;
    std::string scratch;  // the content key of the user being decoded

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
// Appends an unambiguous encoding of a JSON value: equal keys mean equal values.
void appendContentKey(std::string &out, element e);

// Field names to numbers, for decoders of large answers that switch on a key: a key is
// compared only with the names of its own length.
class KeyTable {
public:
    KeyTable(std::initializer_list<std::pair<std::string_view, int>> names) {
        for (const auto &[name, id] : names)
            m_bySize[std::min(name.size(), kLongest)].push_back({name, id});
    }
    // The key's number; -1 when unknown.
    int find(std::string_view key) const {
        if (key.size() >= kLongest)
            return -1;
        for (const auto &[name, id] : m_bySize[key.size()])
            if (name == key)
                return id;
        return -1;
    }

private:
    static constexpr size_t kLongest = 32;  // no known name is this long
    std::array<std::vector<std::pair<std::string_view, int>>, kLongest + 1> m_bySize;
};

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
