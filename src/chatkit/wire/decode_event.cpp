// Decoding of socket events.

#include "chatkit/wire/decode_internal.h"

namespace chatkit::wire {

// Decodes one event object field by field through the shared DecodeContext, then fills the channel
// and message ids that can be derived from other fields.
Event DecodeContext::event(element e) {
    Event ev;
    object o;
    // A value that is not an object throws a Decode error instead of giving an empty event.
    if (e.get_object().get(o))
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the event is not a JSON object"));
    // Keys may come in any order. A key not listed here is dropped, not kept as custom data. Keys
    // whose value should be an object, such as message, are decoded only when it is one, so a null
    // message leaves the field empty.
    for (auto [key, v] : o) {
        if (key == "type") ev.type = pooled(v);
        else if (key == "cid") ev.cid = pooled(v);
        else if (key == "channel_type") ev.channelType = pooled(v);
        else if (key == "channel_id") ev.channelId = text(v);
        else if (key == "created_at") ev.createdAt = time(v);
        else if (key == "connection_id") ev.connectionId = text(v);
        else if (key == "user") ev.user = user(v);
        else if (key == "me") { if (v.is_object()) ev.me = ownUser(v); }
        else if (key == "message") { if (v.is_object()) ev.message = message(v); }
        else if (key == "message_id") ev.messageId = text(v);
        else if (key == "member") { if (v.is_object()) ev.member = member(v); }
        else if (key == "channel") { if (v.is_object()) ev.channel = channel(v); }
        else if (key == "reaction") { if (v.is_object()) ev.reaction = reaction(v); }
        else if (key == "watcher_count") { if (auto n = integer(v)) ev.watcherCount = static_cast<int>(*n); }
        else if (key == "channel_member_count") { if (auto n = integer(v)) ev.memberCount = static_cast<int>(*n); }
        else if (key == "total_unread_count") { if (auto n = integer(v)) ev.totalUnreadCount = static_cast<int>(*n); }
        else if (key == "unread_channels") { if (auto n = integer(v)) ev.unreadChannels = static_cast<int>(*n); }
        else if (key == "unread_count") { if (auto n = integer(v)) ev.unreadCount = static_cast<int>(*n); }
        else if (key == "hard_delete") ev.hardDelete = boolean(v);
        else if (key == "shadow") ev.shadow = boolean(v);
        else if (key == "clear_history") ev.clearHistory = boolean(v);
        else if (key == "online") { if (v.is_bool()) ev.online = bool(v); }
        else if (key == "parent_id") ev.parentId = text(v);
        else if (key == "last_read_message_id") ev.lastReadMessageId = text(v);
        else if (key == "thread_id") ev.threadId = text(v);
        else if (key == "reason") ev.reason = text(v);
        else if (key == "expiration") ev.expiration = time(v);
        else if (key == "created_by") ev.createdBy = user(v);
        else if (key == "channel_custom") { if (v.is_object()) ev.channelCustom = CustomData(toJson(v)); }
    }
    // This runs after the loop so key order does not matter. For example, channel_type "messaging"
    // and channel_id "general" with no cid give "messaging:general".
    if (ev.cid.isEmpty() && !ev.channelType.isEmpty() && !ev.channelId.isEmpty())
        ev.cid = ev.channelType + QLatin1Char(':') + ev.channelId;
    // A nested message without its own cid takes the event's cid, which may be the one built just
    // above.
    if (ev.message && ev.message->cid.isEmpty() && ev.hasChannel())
        ev.message->cid = ev.cid;
    // When message_id is absent it is taken from the nested message, so either source fills the
    // same field.
    if (ev.messageId.isEmpty() && ev.message)
        ev.messageId = ev.message->id;
    return ev;
}

}  // namespace chatkit::wire
