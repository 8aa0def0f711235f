// Decoding of the service's users and messages from simdjson elements (channels and
// members: decode_channels.cpp). Known keys become typed fields; keys the service reserves
// but the kit does not use are skipped; every other key is custom data and kept in order.

#include "chatkit/wire/decode_internal.h"

namespace chatkit::wire {

// Converts recursively and keeps the kit's custom data independent of the simdjson parser buffer,
// which the next parse reuses.
Json toJson(element e) {
    switch (e.type()) {
    case element_type::OBJECT: {
        Json o = Json::object();
        // Fields are inserted in document order, which keeps the key order that custom data relies
        // on.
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
        // The string is copied out of the parser's buffer, because the view would not outlive the
        // next parse.
        return std::string(std::string_view(e));
    case element_type::INT64:
        // INT64, UINT64 and DOUBLE stay distinct, so a large unsigned value is not narrowed into a
        // signed one.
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
    // Reached only for a type tag that none of the cases above handles.
    return nullptr;
}

namespace {
// Appends the value's raw bytes in host byte order, so keys built on machines of different
// endianness differ.
template <typename T>
void appendRaw(std::string &out, T value) {
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}
// A 4-byte length prefix comes first, so "ab" followed by "c" cannot read the same as "a" followed
// by "bc".
void appendText(std::string &out, std::string_view text) {
    appendRaw(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}
}  // namespace

// Used as the memo key in user(). For example, the string "ab" becomes 's', the length 2 as four
// bytes, then 'a' and 'b'. The array [1] becomes '[', the count 1 as four bytes, 'i', then eight
// bytes of 1. Object fields are walked in document order, so the same fields in a different order
// give a different key.
void appendContentKey(std::string &out, element e) {
    // A type tag, then sizes before texts and counts before items, so that no two
    // different values give the same bytes.
    switch (e.type()) {
    case element_type::OBJECT: {
        const object o(e);
        out += '{';
        // The field count comes before the fields, so an object cannot be mistaken for a shorter
        // one followed by other data.
        appendRaw(out, static_cast<uint32_t>(o.size()));
        for (auto field : o) {
            appendText(out, field.key);
            appendContentKey(out, field.value);
        }
        return;
    }
    case element_type::ARRAY: {
        const array a(e);
        out += '[';
        appendRaw(out, static_cast<uint32_t>(a.size()));
        for (element item : a)
            appendContentKey(out, item);
        return;
    }
    case element_type::STRING:
        out += 's';
        appendText(out, std::string_view(e));
        return;
    case element_type::INT64:
        out += 'i';
        appendRaw(out, int64_t(e));
        return;
    case element_type::UINT64:
        out += 'u';
        appendRaw(out, uint64_t(e));
        return;
    case element_type::DOUBLE:
        out += 'd';
        appendRaw(out, double(e));
        return;
    case element_type::BOOL:
        out += bool(e) ? 't' : 'f';
        return;
    case element_type::NULL_VALUE:
        out += 'n';
        return;
    }
}

// The returned element points into the parser's buffer and is valid only until that parser parses
// again.
element parseDocument(simdjson::dom::parser &parser, QByteArrayView data) {
    element root;
    // Any simdjson error, such as truncated input or bad UTF-8, becomes a Decode ChatError.
    if (parser.parse(data.data(), static_cast<size_t>(data.size())).get(root))
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the answer is not valid JSON"));
    return root;
}

// Used for its throw. Callers keep the element and convert it to an object again where needed.
object rootObject(element e) {
    object o;
    if (e.get_object().get(o))
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the answer is not a JSON object"));
    return o;
}

// Any non-string value, including null or a number, gives an empty QString rather than an error.
QString DecodeContext::text(element e) const {
    std::string_view s;
    if (e.get_string().get(s))
        return {};
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Same rule as text(), but the result comes from the shared StringPool, so repeated values such as
// types and roles go through one place.
QString DecodeContext::pooled(element e) const {
    std::string_view s;
    if (e.get_string().get(s))
        return {};
    return pool.get(s);
}

// A missing, non-string or unparseable time all give 0, so 0 means no time.
Timestamp DecodeContext::time(element e) const {
    std::string_view s;
    if (e.get_string().get(s))
        return 0;
    return parseTimestamp(s).value_or(0);
}

// A whole number is returned as is. A floating value is truncated toward zero, so 3.9 gives 3.
// Strings, booleans and null give nullopt.
std::optional<qint64> DecodeContext::integer(element e) {
    int64_t i;
    if (!e.get_int64().get(i))
        return i;
    double d;
    if (!e.get_double().get(d))
        return static_cast<qint64>(d);
    return std::nullopt;
}

// Only a JSON boolean counts. The string "true" or the number 1 gives the fallback.
bool DecodeContext::boolean(element e, bool fallback) {
    bool b;
    if (e.get_bool().get(b))
        return fallback;
    return b;
}

// Non-string items are skipped, so ["a", 1, "b"] gives ["a", "b"]. A non-array gives an empty
// list.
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

// Reads the fields that user() and ownUser() share. Reserved keys listed in oneOf are skipped
// here; ownUser() reads some of them in its own pass, and the rest never reach custom data.
User DecodeContext::userFields(object o) {
    User u;
    Json extra;
    for (auto [key, v] : o) {
        // A duplicate key overwrites the earlier value, because the last assignment wins.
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
    // extra stays null when no key was unknown, because keep() creates the object only on first
    // use.
    u.extraData = CustomData(std::move(extra));
    return u;
}

// Memoized by content. An object whose content key was seen before returns the earlier pointer
// without decoding its fields again.
UserPtr DecodeContext::user(element e) {
    object o;
    if (e.get_object().get(o))
        return nullptr;
    // scratch is reused across calls. It must be cleared first, because appendContentKey only
    // appends.
    scratch.clear();
    appendContentKey(scratch, e);
    // The lookup comes before any field is read, so repeated copies of the same user cost one key
    // build and one lookup each.
    if (UserPtr known = userMemo.find(scratch))
        return known;
    User u = userFields(o);
    // Users without an id are neither interned nor remembered, so each copy is decoded again and
    // yields null.
    if (u.id.isEmpty())
        return nullptr;
    // Only users with an id reach the interner, and their key is remembered only after interning.
    UserPtr made = users.intern(std::move(u));
    userMemo.remember(scratch, made);
    return made;
}

// A non-object gives a default OwnUser. The plain user fields come from userFields() and the
// own-user fields from a second pass over the same object.
OwnUser DecodeContext::ownUser(element e) {
    object o;
    if (e.get_object().get(o))
        return {};
    OwnUser me(userFields(o));
    // This second pass reads keys that userFields() skipped as reserved, such as devices and
    // mutes, so they become typed fields and not custom data.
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
                        // The target goes through user(), so it is memoized and interned as well.
                        // Only its id is kept in the mute.
                        if (UserPtr target = user(mv)) mute.targetId = target->id;
                    } else if (mk == "created_at") mute.createdAt = time(mv);
                    else if (mk == "expires") mute.expires = time(mv);
                }
                // A mute whose target is missing or has no id is dropped.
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
                        // Only the cid of the nested channel is kept. A channel mute without it is
                        // dropped below.
                        if (!object(mv).at_key("cid").get(cid)) mute.cid = text(cid);
                    } else if (mk == "created_at") mute.createdAt = time(mv);
                    else if (mk == "expires") mute.expires = time(mv);
                }
                if (!mute.cid.isEmpty())
                    me.channelMutes.append(mute);
            }
        }
    }
    // The plain User part is also handed to the interner. The returned pointer is not used, and
    // the OwnUser is returned by value.
    users.intern(User(me));
    return me;
}

// A non-object gives a default attachment. Unknown keys become custom data in document order.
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

// The score defaults to 1 when it is absent or not a number.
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
    // When user_id is absent it is filled from the nested user, if one decoded.
    if (r.userId.isEmpty() && r.user)
        r.userId = r.user->id;
    r.extraData = CustomData(std::move(extra));
    return r;
}

// Known fields are dispatched through the KeyTable. Rarer fields go into a local MessageDetails
// that is attached only when something was seen.
Message DecodeContext::message(element e) {
    Message m;
    object o;
    if (e.get_object().get(o))
        return m;
    Json extra;
    MessageDetails d;
    // Each helper below sets this flag when it stores something meaningful, so empty or zero
    // values leave it false.
    bool details = false;  // allocated only for messages that have any
    // Any key in the object sets details, even one whose count is 0.
    auto counts = [this, &details](element v, QHash<QString, int> &into) {
        if (!v.is_object())
            return;
        for (auto [k, n] : object(v)) {
            into.insert(pool.get(k), static_cast<int>(integer(n).value_or(0)));
            details = true;
        }
    };
    // This lambda shadows the users interner member inside this method, so every users(...) call
    // below refers to it.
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
    // A time of 0 (absent or unparseable) does not count as a detail.
    auto detailTime = [this, &details](element v, Timestamp &into) {
        into = time(v);
        details = details || into != 0;
    };
    // Skipped covers keys the service reserves. Unknown keys get -1 from KeyTable::find and fall
    // to the default case, which keeps them.
    enum Field {
        Id, Text, Type, Cid, UserField, CreatedAt, UpdatedAt, DeletedAt, TextUpdatedAt, Attachments, MentionedUsers,
        LatestReactions, OwnReactions, ReactionCounts, ReactionScores, ReplyCount, ParentId, ShowInChannel,
        QuotedMessageId, QuotedMessage, ThreadParticipants, Pinned, PinnedAt, PinnedBy, PinExpires, Silent, Shadowed,
        MentionedHere, MentionedChannel, I18n, Skipped
    };
    // Skipped: reserved by the service, not used by the kit.
    static const KeyTable fields{
        {"id", Id}, {"text", Text}, {"type", Type}, {"cid", Cid}, {"user", UserField}, {"created_at", CreatedAt},
        {"updated_at", UpdatedAt}, {"deleted_at", DeletedAt}, {"message_text_updated_at", TextUpdatedAt},
        {"attachments", Attachments}, {"mentioned_users", MentionedUsers}, {"latest_reactions", LatestReactions},
        {"own_reactions", OwnReactions}, {"reaction_counts", ReactionCounts}, {"reaction_scores", ReactionScores},
        {"reply_count", ReplyCount}, {"parent_id", ParentId}, {"show_in_channel", ShowInChannel},
        {"quoted_message_id", QuotedMessageId}, {"quoted_message", QuotedMessage},
        {"thread_participants", ThreadParticipants}, {"pinned", Pinned}, {"pinned_at", PinnedAt},
        {"pinned_by", PinnedBy}, {"pin_expires", PinExpires}, {"silent", Silent}, {"shadowed", Shadowed},
        {"mentioned_here", MentionedHere}, {"mentioned_channel", MentionedChannel}, {"i18n", I18n},
        {"html", Skipped}, {"reaction_groups", Skipped}, {"deleted_reply_count", Skipped},
        {"restricted_visibility", Skipped}, {"command", Skipped}, {"poll_id", Skipped}, {"poll", Skipped},
        {"shared_location", Skipped}, {"reminder", Skipped}, {"member", Skipped}, {"moderation", Skipped},
        {"moderation_details", Skipped}, {"channel", Skipped}, {"args", Skipped},
        {"before_message_send_failed", Skipped}, {"deleted_for_me", Skipped}, {"mentioned_groups", Skipped},
        {"mentioned_roles", Skipped}, {"draft", Skipped}, {"image_labels", Skipped}, {"user_id", Skipped}};
    for (auto [key, v] : o) {
        // Keys of 32 or more characters always give -1 and are therefore kept as custom data.
        switch (fields.find(key)) {
        case Id: m.id = text(v); break;
        case Text: {
            std::string_view t;
            // The text is handed over as raw UTF-8 bytes. A non-string value leaves the text
            // unset.
            if (!v.get_string().get(t))
                m.setTextUtf8(QByteArray(t.data(), static_cast<qsizetype>(t.size())));
            break;
        }
        case Type: m.type = pooled(v); break;
        case Cid: m.cid = pooled(v); break;
        case UserField: m.user = user(v); break;
        case CreatedAt: m.createdAt = time(v); break;
        case UpdatedAt: m.updatedAt = time(v); break;
        case DeletedAt: detailTime(v, d.deletedAt); break;
        case TextUpdatedAt: detailTime(v, d.textUpdatedAt); break;
        case Attachments:
            if (v.is_array())
                for (element a : array(v))
                    if (a.is_object())
                        m.attachments.append(attachment(a));
            break;
        case MentionedUsers: users(v, d.mentionedUsers); break;
        case LatestReactions: reactions(v, d.latestReactions); break;
        case OwnReactions: reactions(v, d.ownReactions); break;
        case ReactionCounts: counts(v, d.reactionCounts); break;
        case ReactionScores: counts(v, d.reactionScores); break;
        case ReplyCount: m.replyCount = static_cast<int>(integer(v).value_or(0)); break;
        case ParentId: m.parentId = text(v); break;
        case ShowInChannel: m.showInChannel = boolean(v); break;
        case QuotedMessageId:
            d.quotedMessageId = text(v);
            details = details || !d.quotedMessageId.isEmpty();
            break;
        case QuotedMessage:
            if (v.is_object()) {
                // The quoted message is decoded recursively with the same context, so its users
                // are memoized too.
                d.quotedMessage = std::make_shared<const Message>(message(v));
                details = true;
            }
            break;
        case ThreadParticipants: users(v, d.threadParticipants); break;
        case Pinned: m.pinned = boolean(v); break;
        case PinnedAt: detailTime(v, d.pinnedAt); break;
        case PinnedBy:
            d.pinnedBy = user(v);
            // A null pinnedBy, such as one without an id, leaves the flag unchanged.
            details = details || d.pinnedBy;
            break;
        case PinExpires: detailTime(v, d.pinExpires); break;
        case Silent: m.silent = boolean(v); break;
        case Shadowed: m.shadowed = boolean(v); break;
        case MentionedHere:
            d.mentionedHere = boolean(v);
            details = details || d.mentionedHere;
            break;
        case MentionedChannel:
            d.mentionedChannel = boolean(v);
            details = details || d.mentionedChannel;
            break;
        case I18n:
            if (v.is_object()) {
                d.i18n = CustomData(toJson(v));
                // An empty i18n object does not count as a detail.
                details = details || !d.i18n.isEmpty();
            }
            break;
        case Skipped: break;
        default: keep(extra, key, v);
        }
    }
    // editDetails() is called only here, so a message without details never touches it.
    if (details)
        m.editDetails() = std::move(d);
    m.extraData = CustomData(std::move(extra));
    return m;
}

// Non-object items are skipped. A non-array gives an empty list.
QList<Message> DecodeContext::messages(element e) {
    QList<Message> list;
    array a;
    if (e.get_array().get(a))
        return list;
    // The reserve uses the array size even though skipped items make the list shorter.
    list.reserve(static_cast<qsizetype>(a.size()));
    for (element m : a)
        if (m.is_object())
            list.append(message(m));
    return list;
}

// Non-objects and users without an id are dropped, because user() returns null for them.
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
