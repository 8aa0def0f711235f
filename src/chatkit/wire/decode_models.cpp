// Decoding of the service's records (users, messages, members, channels) from simdjson
// elements. Known keys become typed fields; keys the service reserves but the kit does not
// use are skipped; every other key is custom data and kept in order.

#include "chatkit/wire/decode_internal.h"

#include <initializer_list>

namespace chatkit::wire {

namespace {

bool oneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys)
        if (k == key)
            return true;
    return false;
}

void keep(Json &extra, std::string_view key, element value) {
    if (extra.is_null())
        extra = Json::object();
    extra[std::string(key)] = toJson(value);
}

}  // namespace

Json toJson(element e) {
    switch (e.type()) {
    case element_type::OBJECT: {
        Json o = Json::object();
        for (auto field : object(e))
            o[std::string(field.key)] = toJson(field.value);
        return o;
    }
    case element_type::ARRAY: {
        Json a = Json::array();
        for (element item : array(e))
            a.push_back(toJson(item));
        return a;
    }
    case element_type::STRING:
        return std::string(std::string_view(e));
    case element_type::INT64:
        return int64_t(e);
    case element_type::UINT64:
        return uint64_t(e);
    case element_type::DOUBLE:
        return double(e);
    case element_type::BOOL:
        return bool(e);
    case element_type::NULL_VALUE:
        return nullptr;
    }
    return nullptr;
}

element parseDocument(simdjson::dom::parser &parser, QByteArrayView data) {
    element root;
    if (parser.parse(data.data(), static_cast<size_t>(data.size())).get(root))
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the answer is not valid JSON"));
    return root;
}

object rootObject(element e) {
    object o;
    if (e.get_object().get(o))
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the answer is not a JSON object"));
    return o;
}

QString DecodeContext::text(element e) const {
    std::string_view s;
    if (e.get_string().get(s))
        return {};
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString DecodeContext::pooled(element e) const {
    std::string_view s;
    if (e.get_string().get(s))
        return {};
    return pool.get(s);
}

Timestamp DecodeContext::time(element e) const {
    std::string_view s;
    if (e.get_string().get(s))
        return 0;
    return parseTimestamp(s).value_or(0);
}

std::optional<qint64> DecodeContext::integer(element e) {
    int64_t i;
    if (!e.get_int64().get(i))
        return i;
    double d;
    if (!e.get_double().get(d))
        return static_cast<qint64>(d);
    return std::nullopt;
}

bool DecodeContext::boolean(element e, bool fallback) {
    bool b;
    if (e.get_bool().get(b))
        return fallback;
    return b;
}

QStringList DecodeContext::texts(element e) const {
    QStringList list;
    array a;
    if (e.get_array().get(a))
        return list;
    for (element item : a)
        if (item.is_string())
            list.append(text(item));
    return list;
}

User DecodeContext::userFields(object o) {
    User u;
    Json extra;
    for (auto [key, v] : o) {
        if (key == "id") u.id = text(v);
        else if (key == "name") u.name = text(v);
        else if (key == "image") u.image = text(v);
        else if (key == "role") u.role = pooled(v);
        else if (key == "online") u.online = boolean(v);
        else if (key == "banned") u.banned = boolean(v);
        else if (key == "shadow_banned") u.shadowBanned = boolean(v);
        else if (key == "created_at") u.createdAt = time(v);
        else if (key == "updated_at") u.updatedAt = time(v);
        else if (key == "last_active") u.lastActive = time(v);
        else if (key == "deactivated_at") u.deactivatedAt = time(v);
        else if (key == "deleted_at") u.deletedAt = time(v);
        else if (key == "ban_expires") u.banExpires = time(v);
        else if (key == "language") u.language = pooled(v);
        else if (key == "teams") u.teams = texts(v);
        else if (oneOf(key, {"teams_role", "avg_response_time", "revoke_tokens_issued_before", "blocked_user_ids",
                             "privacy_settings", "total_unread_count", "unread_count", "unread_channels",
                             "unread_threads", "devices", "mutes", "channel_mutes", "invisible",
                             "latest_hidden_channels", "total_unread_count_by_team", "push_notifications",
                             "push_preferences", "last_engaged_at", "bypass_moderation"}))
            continue;
        else
            keep(extra, key, v);
    }
    u.extraData = CustomData(std::move(extra));
    return u;
}

UserPtr DecodeContext::user(element e) {
    object o;
    if (e.get_object().get(o))
        return nullptr;
    User u = userFields(o);
    if (u.id.isEmpty())
        return nullptr;
    return users.intern(std::move(u));
}

OwnUser DecodeContext::ownUser(element e) {
    object o;
    if (e.get_object().get(o))
        return {};
    OwnUser me(userFields(o));
    for (auto [key, v] : o) {
        if (key == "total_unread_count") me.totalUnreadCount = static_cast<int>(integer(v).value_or(0));
        else if (key == "unread_channels") me.unreadChannels = static_cast<int>(integer(v).value_or(0));
        else if (key == "unread_threads") me.unreadThreads = static_cast<int>(integer(v).value_or(0));
        else if (key == "blocked_user_ids") me.blockedUserIds = texts(v);
        else if (key == "devices" && v.is_array()) {
            for (element d : array(v)) {
                if (!d.is_object())
                    continue;
                Device device;
                for (auto [dk, dv] : object(d)) {
                    if (dk == "id") device.id = text(dv);
                    else if (dk == "push_provider") device.pushProvider = text(dv);
                    else if (dk == "push_provider_name") device.pushProviderName = text(dv);
                    else if (dk == "created_at") device.createdAt = time(dv);
                }
                me.devices.append(device);
            }
        } else if (key == "mutes" && v.is_array()) {
            for (element m : array(v)) {
                if (!m.is_object())
                    continue;
                UserMute mute;
                for (auto [mk, mv] : object(m)) {
                    if (mk == "target") {
                        if (UserPtr target = user(mv)) mute.targetId = target->id;
                    } else if (mk == "created_at") mute.createdAt = time(mv);
                    else if (mk == "expires") mute.expires = time(mv);
                }
                if (!mute.targetId.isEmpty())
                    me.mutes.append(mute);
            }
        } else if (key == "channel_mutes" && v.is_array()) {
            for (element m : array(v)) {
                if (!m.is_object())
                    continue;
                ChannelMute mute;
                for (auto [mk, mv] : object(m)) {
                    if (mk == "channel" && mv.is_object()) {
                        element cid;
                        if (!object(mv).at_key("cid").get(cid)) mute.cid = text(cid);
                    } else if (mk == "created_at") mute.createdAt = time(mv);
                    else if (mk == "expires") mute.expires = time(mv);
                }
                if (!mute.cid.isEmpty())
                    me.channelMutes.append(mute);
            }
        }
    }
    users.intern(User(me));
    return me;
}

Attachment DecodeContext::attachment(element e) {
    Attachment a;
    object o;
    if (e.get_object().get(o))
        return a;
    Json extra;
    for (auto [key, v] : o) {
        if (key == "type") a.type = pooled(v);
        else if (key == "title") a.title = text(v);
        else if (key == "title_link") a.titleLink = text(v);
        else if (key == "text") a.text = text(v);
        else if (key == "fallback") a.fallback = text(v);
        else if (key == "image_url") a.imageUrl = text(v);
        else if (key == "thumb_url") a.thumbUrl = text(v);
        else if (key == "asset_url") a.assetUrl = text(v);
        else if (key == "og_scrape_url") a.ogScrapeUrl = text(v);
        else keep(extra, key, v);
    }
    a.extraData = CustomData(std::move(extra));
    return a;
}

Reaction DecodeContext::reaction(element e) {
    Reaction r;
    object o;
    if (e.get_object().get(o))
        return r;
    Json extra;
    for (auto [key, v] : o) {
        if (key == "type") r.type = pooled(v);
        else if (key == "message_id") r.messageId = text(v);
        else if (key == "user_id") r.userId = text(v);
        else if (key == "user") r.user = user(v);
        else if (key == "score") r.score = static_cast<int>(integer(v).value_or(1));
        else if (key == "created_at") r.createdAt = time(v);
        else if (key == "updated_at") r.updatedAt = time(v);
        else keep(extra, key, v);
    }
    if (r.userId.isEmpty() && r.user)
        r.userId = r.user->id;
    r.extraData = CustomData(std::move(extra));
    return r;
}

Message DecodeContext::message(element e) {
    Message m;
    object o;
    if (e.get_object().get(o))
        return m;
    Json extra;
    MessageDetails d;
    bool details = false;  // allocated only for messages that have any
    auto counts = [this, &details](element v, QHash<QString, int> &into) {
        if (!v.is_object())
            return;
        for (auto [k, n] : object(v)) {
            into.insert(pool.get(k), static_cast<int>(integer(n).value_or(0)));
            details = true;
        }
    };
    auto users = [this, &details](element v, QList<UserPtr> &into) {
        if (!v.is_array())
            return;
        for (element u : array(v))
            if (UserPtr p = user(u)) {
                into.append(p);
                details = true;
            }
    };
    auto reactions = [this, &details](element v, QList<Reaction> &into) {
        if (!v.is_array())
            return;
        for (element r : array(v))
            if (r.is_object()) {
                into.append(reaction(r));
                details = true;
            }
    };
    auto detailTime = [this, &details](element v, Timestamp &into) {
        into = time(v);
        details = details || into != 0;
    };
    for (auto [key, v] : o) {
        if (key == "id") m.id = text(v);
        else if (key == "text") {
            std::string_view t;
            if (!v.get_string().get(t))
                m.setTextUtf8(QByteArray(t.data(), static_cast<qsizetype>(t.size())));
        } else if (key == "type") m.type = pooled(v);
        else if (key == "cid") m.cid = pooled(v);
        else if (key == "user") m.user = user(v);
        else if (key == "created_at") m.createdAt = time(v);
        else if (key == "updated_at") m.updatedAt = time(v);
        else if (key == "deleted_at") detailTime(v, d.deletedAt);
        else if (key == "message_text_updated_at") detailTime(v, d.textUpdatedAt);
        else if (key == "attachments" && v.is_array()) {
            for (element a : array(v))
                if (a.is_object())
                    m.attachments.append(attachment(a));
        } else if (key == "mentioned_users") users(v, d.mentionedUsers);
        else if (key == "latest_reactions") reactions(v, d.latestReactions);
        else if (key == "own_reactions") reactions(v, d.ownReactions);
        else if (key == "reaction_counts") counts(v, d.reactionCounts);
        else if (key == "reaction_scores") counts(v, d.reactionScores);
        else if (key == "reply_count") m.replyCount = static_cast<int>(integer(v).value_or(0));
        else if (key == "parent_id") m.parentId = text(v);
        else if (key == "show_in_channel") m.showInChannel = boolean(v);
        else if (key == "quoted_message_id") {
            d.quotedMessageId = text(v);
            details = details || !d.quotedMessageId.isEmpty();
        } else if (key == "quoted_message") {
            if (v.is_object()) {
                d.quotedMessage = std::make_shared<const Message>(message(v));
                details = true;
            }
        } else if (key == "thread_participants") users(v, d.threadParticipants);
        else if (key == "pinned") m.pinned = boolean(v);
        else if (key == "pinned_at") detailTime(v, d.pinnedAt);
        else if (key == "pinned_by") {
            d.pinnedBy = user(v);
            details = details || d.pinnedBy;
        } else if (key == "pin_expires") detailTime(v, d.pinExpires);
        else if (key == "silent") m.silent = boolean(v);
        else if (key == "shadowed") m.shadowed = boolean(v);
        else if (key == "mentioned_here") {
            d.mentionedHere = boolean(v);
            details = details || d.mentionedHere;
        } else if (key == "mentioned_channel") {
            d.mentionedChannel = boolean(v);
            details = details || d.mentionedChannel;
        } else if (key == "i18n") {
            if (v.is_object()) {
                d.i18n = CustomData(toJson(v));
                details = details || !d.i18n.isEmpty();
            }
        } else if (oneOf(key, {"html", "reaction_groups", "deleted_reply_count", "restricted_visibility",
                               "command", "poll_id", "poll", "shared_location",
                               "reminder", "member", "moderation", "moderation_details", "channel", "args",
                               "before_message_send_failed", "deleted_for_me", "mentioned_groups",
                               "mentioned_roles", "draft", "image_labels", "user_id"}))
            continue;
        else keep(extra, key, v);
    }
    if (details)
        m.editDetails() = std::move(d);
    m.extraData = CustomData(std::move(extra));
    return m;
}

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
    if (m.userId.isEmpty() && m.user)
        m.userId = m.user->id;
    m.extraData = CustomData(std::move(extra));
    return m;
}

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
    if (c.cid.isEmpty() && !c.type.isEmpty() && !c.id.isEmpty())
        c.cid = c.type + QLatin1Char(':') + c.id;
    c.extraData = CustomData(std::move(extra));
    return c;
}

QList<Message> DecodeContext::messages(element e) {
    QList<Message> list;
    array a;
    if (e.get_array().get(a))
        return list;
    list.reserve(static_cast<qsizetype>(a.size()));
    for (element m : a)
        if (m.is_object())
            list.append(message(m));
    return list;
}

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

QList<UserPtr> DecodeContext::userList(element e) {
    QList<UserPtr> list;
    array a;
    if (e.get_array().get(a))
        return list;
    for (element u : a)
        if (UserPtr p = user(u))
            list.append(p);
    return list;
}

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
    for (Message &m : s.messages)
        if (m.cid.isEmpty())
            m.cid = s.channel.cid;
    return s;
}

}  // namespace chatkit::wire
