// Decoding of the service's users and messages from simdjson elements (channels and
// members: decode_channels.cpp). Known keys become typed fields; keys the service reserves
// but the kit does not use are skipped; every other key is custom data and kept in order.

#include "chatkit/wire/decode_internal.h"

namespace chatkit::wire {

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

}  // namespace chatkit::wire
