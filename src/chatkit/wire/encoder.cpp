/*
 * Converts the kit's models into JSON objects for request bodies and for offline-store records.
 * Each function builds a fresh object field by field. putText and putTime leave out empty texts
 * and zero timestamps, and putCustom merges the model's custom data last, so a custom key can
 * never replace a field already written. message nests user, attachment and reaction objects and
 * recurses into a quoted message, while channel nests its creator and config. messageRequest
 * writes only the fields a client sends, and channelDataRequest strips the service-owned keys from
 * channel data the caller supplies.
 */
#include "chatkit/wire/encoder.h"

namespace chatkit::encode {

namespace {

// QString::toStdString yields UTF-8, which is what the JSON strings carry.
std::string s(const QString &text) {
    return text.toStdString();
}

// An empty text counts as absent: the key is not written at all, so a reader finds it missing
// rather than "".
void putText(Json &j, const char *key, const QString &value) {
    if (!value.isEmpty())
        j[key] = s(value);
}

// Zero stands for "unset", so formatTimestamp only ever sees real times and no epoch date is
// written.
void putTime(Json &j, const char *key, Timestamp t) {
    if (t != 0)
        j[key] = formatTimestamp(t);
}

// Must run after every other key is set. An existing key wins over custom data: a user with name
// "Ann" and custom {"name":"x"} keeps "Ann". If the name is empty, putText skipped it, so the
// custom "x" fills the key.
void putCustom(Json &j, const CustomData &custom) {
    const Json &o = custom.json();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!j.contains(it.key()))
            j[it.key()] = it.value();
}

// Keeps list order and, unlike putText, writes empty strings as "".
Json texts(const QStringList &list) {
    Json a = Json::array();
    for (const QString &t : list)
        a.push_back(s(t));
    return a;
}

Json counts(const QHash<QString, int> &map) {
    Json o = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o[s(it.key())] = it.value();
    return o;
}

}  // namespace

// id, online and banned are always written, even when empty or false. shadow_banned appears only
// when true, and every timestamp only when non-zero.
Json user(const User &u) {
    Json j = Json::object();
    j["id"] = s(u.id);
    putText(j, "role", u.role);
    putText(j, "name", u.name);
    putText(j, "image", u.image);
    putText(j, "language", u.language);
    j["online"] = u.online;
    j["banned"] = u.banned;
    if (u.shadowBanned)
        j["shadow_banned"] = true;
    putTime(j, "created_at", u.createdAt);
    putTime(j, "updated_at", u.updatedAt);
    putTime(j, "last_active", u.lastActive);
    putTime(j, "deactivated_at", u.deactivatedAt);
    putTime(j, "deleted_at", u.deletedAt);
    putTime(j, "ban_expires", u.banExpires);
    if (!u.teams.isEmpty())
        j["teams"] = texts(u.teams);
    putCustom(j, u.extraData);
    return j;
}

// Every field is optional, so an attachment with no texts becomes {} plus its custom data.
Json attachment(const Attachment &a) {
    Json j = Json::object();
    putText(j, "type", a.type);
    putText(j, "title", a.title);
    putText(j, "title_link", a.titleLink);
    putText(j, "text", a.text);
    putText(j, "fallback", a.fallback);
    putText(j, "image_url", a.imageUrl);
    putText(j, "thumb_url", a.thumbUrl);
    putText(j, "asset_url", a.assetUrl);
    putText(j, "og_scrape_url", a.ogScrapeUrl);
    putCustom(j, a.extraData);
    return j;
}

// type and score are always present. The user object is nested only when the pointer is set,
// independently of user_id.
Json reaction(const Reaction &r) {
    Json j = Json::object();
    j["type"] = s(r.type);
    putText(j, "message_id", r.messageId);
    putText(j, "user_id", r.userId);
    if (r.user)
        j["user"] = user(*r.user);
    j["score"] = r.score;
    putTime(j, "created_at", r.createdAt);
    putTime(j, "updated_at", r.updatedAt);
    putCustom(j, r.extraData);
    return j;
}

// The full record. The three lists and the two count maps are always written, even when empty, so
// a record read back has arrays and objects rather than missing keys. Text goes through textUtf8
// rather than putText, so an empty text is still written as "".
Json message(const Message &m) {
    const MessageDetails &d = m.details();
    Json j = Json::object();
    j["id"] = s(m.id);
    j["text"] = m.textUtf8().toStdString();
    putText(j, "type", m.type);
    putText(j, "cid", m.cid);
    if (m.user)
        j["user"] = user(*m.user);
    Json attachments = Json::array();
    for (const Attachment &a : m.attachments)
        attachments.push_back(attachment(a));
    j["attachments"] = std::move(attachments);
    Json mentioned = Json::array();
    // Null pointers in the list are skipped, so the array can be shorter than the list.
    for (const UserPtr &u : d.mentionedUsers)
        if (u)
            mentioned.push_back(user(*u));
    j["mentioned_users"] = std::move(mentioned);
    Json latest = Json::array();
    for (const Reaction &r : d.latestReactions)
        latest.push_back(reaction(r));
    j["latest_reactions"] = std::move(latest);
    Json own = Json::array();
    for (const Reaction &r : d.ownReactions)
        own.push_back(reaction(r));
    j["own_reactions"] = std::move(own);
    j["reaction_counts"] = counts(d.reactionCounts);
    j["reaction_scores"] = counts(d.reactionScores);
    // Always written, so zero replies appear as 0.
    j["reply_count"] = m.replyCount;
    putText(j, "parent_id", m.parentId);
    if (m.showInChannel)
        j["show_in_channel"] = true;
    putText(j, "quoted_message_id", d.quotedMessageId);
    // Recurses, so a chain of quoted messages nests one object per level.
    if (d.quotedMessage)
        j["quoted_message"] = message(*d.quotedMessage);
    // The key is omitted only for an empty list. A list holding only null pointers still writes an
    // empty array.
    if (!d.threadParticipants.isEmpty()) {
        Json participants = Json::array();
        for (const UserPtr &u : d.threadParticipants)
            if (u)
                participants.push_back(user(*u));
        j["thread_participants"] = std::move(participants);
    }
    // pinned, silent and shadowed are written even when false, unlike the flags that appear only
    // when true.
    j["pinned"] = m.pinned;
    putTime(j, "pinned_at", d.pinnedAt);
    if (d.pinnedBy)
        j["pinned_by"] = user(*d.pinnedBy);
    putTime(j, "pin_expires", d.pinExpires);
    j["silent"] = m.silent;
    j["shadowed"] = m.shadowed;
    if (d.mentionedHere)
        j["mentioned_here"] = true;
    if (d.mentionedChannel)
        j["mentioned_channel"] = true;
    putTime(j, "created_at", m.createdAt);
    putTime(j, "updated_at", m.updatedAt);
    putTime(j, "deleted_at", d.deletedAt);
    putTime(j, "message_text_updated_at", d.textUpdatedAt);
    if (!d.i18n.isEmpty())
        j["i18n"] = d.i18n.json();
    putCustom(j, m.extraData);
    return j;
}

// user_id comes from m.id(), not from the nested user, so it is written even when no user object
// is attached.
Json member(const Member &m) {
    Json j = Json::object();
    j["user_id"] = s(m.id());
    if (m.user)
        j["user"] = user(*m.user);
    putText(j, "channel_role", m.channelRole);
    putText(j, "role", m.role);
    j["banned"] = m.banned;
    j["shadow_banned"] = m.shadowBanned;
    putTime(j, "ban_expires", m.banExpires);
    if (m.isModerator)
        j["is_moderator"] = true;
    if (m.invited)
        j["invited"] = true;
    j["notifications_muted"] = m.notificationsMuted;
    putTime(j, "created_at", m.createdAt);
    putTime(j, "updated_at", m.updatedAt);
    putCustom(j, m.extraData);
    return j;
}

// A read names its user only through the nested object. unread_messages is always written,
// including 0.
Json read(const Read &r) {
    Json j = Json::object();
    if (r.user)
        j["user"] = user(*r.user);
    putTime(j, "last_read", r.lastRead);
    j["unread_messages"] = r.unreadMessages;
    putText(j, "last_read_message_id", r.lastReadMessageId);
    return j;
}

// id, type and cid are always written. The optional counts, hidden and muted are written whenever
// they hold a value, so a count of 0 or hidden=false still appears.
Json channel(const ChannelData &c) {
    Json j = Json::object();
    j["id"] = s(c.id);
    j["type"] = s(c.type);
    j["cid"] = s(c.cid);
    putTime(j, "created_at", c.createdAt);
    putTime(j, "updated_at", c.updatedAt);
    putTime(j, "last_message_at", c.lastMessageAt);
    putTime(j, "deleted_at", c.deletedAt);
    putTime(j, "truncated_at", c.truncatedAt);
    if (c.memberCount)
        j["member_count"] = *c.memberCount;
    if (c.messageCount)
        j["message_count"] = *c.messageCount;
    j["frozen"] = c.frozen;
    j["disabled"] = c.disabled;
    if (c.hidden)
        j["hidden"] = *c.hidden;
    if (c.muted)
        j["muted"] = *c.muted;
    if (c.createdBy)
        j["created_by"] = user(*c.createdBy);
    putText(j, "team", c.team);
    // Tested for truth, so a zero cooldown is left out.
    if (c.cooldown)
        j["cooldown"] = c.cooldown;
    // Every config field is written, including false flags and the length limit.
    if (c.config) {
        const ChannelConfig &k = *c.config;
        j["config"] = Json{{"name", s(k.name)},
                           {"typing_events", k.typingEvents},
                           {"read_events", k.readEvents},
                           {"connect_events", k.connectEvents},
                           {"search", k.search},
                           {"reactions", k.reactions},
                           {"replies", k.replies},
                           {"quotes", k.quotes},
                           {"mutes", k.mutes},
                           {"uploads", k.uploads},
                           {"url_enrichment", k.urlEnrichment},
                           {"custom_events", k.customEvents},
                           {"push_notifications", k.pushNotifications},
                           {"max_message_length", k.maxMessageLength}};
    }
    // An optional that holds an empty list writes [], which differs from the key being absent.
    if (c.ownCapabilities)
        j["own_capabilities"] = texts(*c.ownCapabilities);
    putCustom(j, c.extraData);
    return j;
}

// Unlike message(), this writes only what a client sets. The id is left out when empty, and the
// text is always sent, even empty.
Json messageRequest(const Message &m, bool fullUpdate) {
    Json j = Json::object();
    putText(j, "id", m.id);
    j["text"] = m.textUtf8().toStdString();
    // A full update sends [] when there are no attachments; a send omits the key.
    if (fullUpdate || !m.attachments.isEmpty()) {
        Json attachments = Json::array();
        for (const Attachment &a : m.attachments)
            attachments.push_back(attachment(a));
        j["attachments"] = std::move(attachments);
    }
    // Mentioned users go out as ids only, not as user objects. Null pointers are skipped.
    if (!m.details().mentionedUsers.isEmpty()) {
        Json ids = Json::array();
        for (const UserPtr &u : m.details().mentionedUsers)
            if (u)
                ids.push_back(s(u->id));
        j["mentioned_users"] = std::move(ids);
    }
    // show_in_channel is sent only together with a parent id. Without a parent, neither key
    // appears.
    if (!m.parentId.isEmpty()) {
        j["parent_id"] = s(m.parentId);
        j["show_in_channel"] = m.showInChannel;
    }
    putText(j, "quoted_message_id", m.details().quotedMessageId);
    if (m.silent)
        j["silent"] = true;
    // Only the "system" type is sent; any other type is left out of the request.
    if (m.type == QLatin1String("system"))
        j["type"] = "system";
    // True when the flag is set or a pin time exists. For example, pinned=false with a non-zero
    // pinnedAt sends true.
    if (fullUpdate)
        j["pinned"] = m.pinned || m.details().pinnedAt != 0;
    putCustom(j, m.extraData);
    return j;
}

// Anything that is not an object becomes {}. Erasing a key that is absent changes nothing, and all
// other keys, custom ones included, pass through.
Json channelDataRequest(const Json &data) {
    static const char *const reserved[] = {"config",     "cid",        "created_by",      "id",
                                           "member_count", "type",     "created_at",      "updated_at",
                                           "last_message_at", "own_capabilities"};
    Json out = data.is_object() ? data : Json::object();
    for (const char *key : reserved)
        out.erase(key);
    return out;
}

}  // namespace chatkit::encode
