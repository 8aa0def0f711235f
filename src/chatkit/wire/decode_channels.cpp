// Decoding of the service's channels, their members, reads and configuration, and of a
// channel's whole state from simdjson elements. Known keys become typed fields; keys the
// service reserves but the kit does not use are skipped; every other key is custom data.

#include "chatkit/wire/decode_internal.h"

namespace chatkit::wire {

// Anything that is not an object gives a default Member. Keys are matched one by one, so each key
// is decoded by the first branch that names it.
Member DecodeContext::member(element e) {
    Member m;
    object o;
    if (e.get_object().get(o))
        return m;
    Json extra;
    for (auto [key, v] : o) {
        if (key == "user_id") m.userId = text(v);
        else if (key == "user") m.user = user(v);
        else if (key == "channel_role") m.channelRole = pooled(v);
        else if (key == "role") m.role = pooled(v);
        else if (key == "banned") m.banned = boolean(v);
        else if (key == "shadow_banned") m.shadowBanned = boolean(v);
        else if (key == "ban_expires") m.banExpires = time(v);
        else if (key == "is_moderator") m.isModerator = boolean(v);
        else if (key == "invited") m.invited = boolean(v);
        else if (key == "notifications_muted") m.notificationsMuted = boolean(v);
        else if (key == "created_at") m.createdAt = time(v);
        else if (key == "updated_at") m.updatedAt = time(v);
        else if (oneOf(key, {"invite_accepted_at", "invite_rejected_at", "status", "pinned_at", "archived_at",
                             "deleted_at", "channel_roles"}))
            continue;
        else keep(extra, key, v);
    }
    // When only the nested user carries the id, that id becomes userId: {"user":{"id":"u1"}} gives
    // userId u1. An explicit user_id is kept even if the nested id differs.
    if (m.userId.isEmpty() && m.user)
        m.userId = m.user->id;
    m.extraData = CustomData(std::move(extra));
    return m;
}

// Unlike members, reads keep no custom data, and keys other than the four listed are dropped.
// unread_messages becomes 0 when integer yields nothing.
Read DecodeContext::read(element e) {
    Read r;
    object o;
    if (e.get_object().get(o))
        return r;
    for (auto [key, v] : o) {
        if (key == "user") r.user = user(v);
        else if (key == "last_read") r.lastRead = time(v);
        else if (key == "unread_messages") r.unreadMessages = static_cast<int>(integer(v).value_or(0));
        else if (key == "last_read_message_id") r.lastReadMessageId = text(v);
    }
    return r;
}

ChannelConfig DecodeContext::config(element e) {
    ChannelConfig c;
    object o;
    if (e.get_object().get(o))
        return c;
    for (auto [key, v] : o) {
        if (key == "name") c.name = pooled(v);
        else if (key == "typing_events") c.typingEvents = boolean(v, c.typingEvents);
        else if (key == "read_events") c.readEvents = boolean(v, c.readEvents);
        else if (key == "connect_events") c.connectEvents = boolean(v, c.connectEvents);
        else if (key == "search") c.search = boolean(v, c.search);
        else if (key == "reactions") c.reactions = boolean(v, c.reactions);
        else if (key == "replies") c.replies = boolean(v, c.replies);
        else if (key == "quotes") c.quotes = boolean(v, c.quotes);
        else if (key == "mutes") c.mutes = boolean(v, c.mutes);
        else if (key == "uploads") c.uploads = boolean(v, c.uploads);
        else if (key == "url_enrichment") c.urlEnrichment = boolean(v, c.urlEnrichment);
        else if (key == "custom_events") c.customEvents = boolean(v, c.customEvents);
        else if (key == "push_notifications") c.pushNotifications = boolean(v, c.pushNotifications);
        else if (key == "max_message_length") c.maxMessageLength = static_cast<int>(integer(v).value_or(c.maxMessageLength));
    }
    return c;
}

ChannelData DecodeContext::channel(element e) {
    ChannelData c;
    object o;
    if (e.get_object().get(o))
        return c;
    Json extra;
    for (auto [key, v] : o) {
        if (key == "id") c.id = text(v);
        else if (key == "type") c.type = pooled(v);
        else if (key == "cid") c.cid = pooled(v);
        else if (key == "created_at") c.createdAt = time(v);
        else if (key == "updated_at") c.updatedAt = time(v);
        else if (key == "last_message_at") c.lastMessageAt = time(v);
        else if (key == "deleted_at") c.deletedAt = time(v);
        else if (key == "truncated_at") c.truncatedAt = time(v);
        else if (key == "member_count") { if (auto n = integer(v)) c.memberCount = static_cast<int>(*n); }
        else if (key == "message_count") { if (auto n = integer(v)) c.messageCount = static_cast<int>(*n); }
        else if (key == "frozen") c.frozen = boolean(v);
        else if (key == "disabled") c.disabled = boolean(v);
        else if (key == "hidden") { if (v.is_bool()) c.hidden = bool(v); }
        else if (key == "muted") { if (v.is_bool()) c.muted = bool(v); }
        else if (key == "created_by") c.createdBy = user(v);
        else if (key == "team") c.team = pooled(v);
        else if (key == "cooldown") c.cooldown = static_cast<int>(integer(v).value_or(0));
        else if (key == "config") { if (v.is_object()) c.config = config(v); }
        else if (key == "own_capabilities") { if (v.is_array()) c.ownCapabilities = texts(v); }
        else if (oneOf(key, {"blocked", "filter_tags", "hide_messages_before", "mute_expires_at", "truncated_by",
                             "last_updated", "auto_translation_enabled", "auto_translation_language", "members",
                             "push_preferences", "pinned_at", "archived_at", "created_by_id", "messages",
                             "active_live_locations"}))
            continue;
        else keep(extra, key, v);
    }
    // A missing cid is built from type and id: type messaging and id general give
    // messaging:general. With either part empty the cid stays empty.
    if (c.cid.isEmpty() && !c.type.isEmpty() && !c.id.isEmpty())
        c.cid = c.type + QLatin1Char(':') + c.id;
    c.extraData = CustomData(std::move(extra));
    return c;
}

// A non-array gives an empty list, and entries whose id() is empty are dropped, so the list can be
// shorter than the array.
QList<Member> DecodeContext::members(element e) {
    QList<Member> list;
    array a;
    if (e.get_array().get(a))
        return list;
    for (element m : a) {
        Member member = this->member(m);
        if (!member.id().isEmpty())  // members are keyed by user id; one without is useless
            list.append(std::move(member));
    }
    return list;
}

// A non-object gives an empty state. A membership that is not an object is skipped.
ChannelStateData DecodeContext::channelState(element e) {
    ChannelStateData s;
    object o;
    if (e.get_object().get(o))
        return s;
    for (auto [key, v] : o) {
        if (key == "channel") s.channel = channel(v);
        else if (key == "messages") s.messages = messages(v);
        else if (key == "pinned_messages") s.pinnedMessages = messages(v);
        else if (key == "members") s.members = members(v);
        else if (key == "membership") { if (v.is_object()) s.membership = member(v); }
        else if (key == "read" && v.is_array()) {
            for (element r : array(v)) {
                Read read = this->read(r);
                if (read.user)
                    s.reads.append(read);
            }
        } else if (key == "watcher_count") { if (auto n = integer(v)) s.watcherCount = static_cast<int>(*n); }
        else if (key == "watchers") s.watchers = userList(v);
    }
    // This runs after the loop, so messages get the channel's cid whatever order the keys came in.
    // A message that already has a cid keeps it.
    for (Message &m : s.messages)
        if (m.cid.isEmpty())
            m.cid = s.channel.cid;
    return s;
}
}  // namespace chatkit::wire
