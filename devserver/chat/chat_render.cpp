/*
 * Turns store records into the wire objects of the chat API: users, channels, members, reads,
 * reactions, messages, mutes and whole channel states. Each writer (writeMember, writeRead,
 * writeMessage, writeMessages, writeState) is a template over two outputs with the same calls.
 * TreeOut builds a Json tree and TextOut appends JSON text straight to a string, so one writer
 * serves both the Json-returning methods and writeChannelState. Custom data is flattened after the
 * fixed fields and never replaces a reserved key or one already written. User objects are cached
 * per id only while m_memoUsers is nonzero; writeMessages and writeState hold a UserMemo for their
 * whole run.
 */
#include "chat_render.h"

#include "chat_permissions.h"
#include "json_writer.h"
#include "util.h"

#include <QVarLengthArray>

#include <algorithm>
#include <set>
#include <span>

namespace dev::chat {

namespace {

// Keys that flattened custom data may never write, whether or not the record itself wrote them.
const std::set<std::string> kReserved = {
    "id", "cid", "type", "role", "banned", "online", "created_at", "updated_at", "last_active", "teams",
    "language", "invisible", "devices", "mutes", "channel_mutes", "user", "user_id", "channel_role",
    "members", "member_count", "own_capabilities", "config", "created_by", "text", "html", "attachments",
    "latest_reactions", "own_reactions", "reaction_counts", "reaction_scores", "reply_count", "shadowed",
    "pinned", "frozen", "disabled", "deleted_at", "channel", "message", "messages", "read"};

}  // namespace

// Empty text gives an empty string, not an empty paragraph. Escaping runs before the newline
// replacement so the inserted <br/> is not escaped: "a<b\nc" becomes "<p>a&lt;b<br/>c</p>\n".
QString renderHtml(const QString &text) {
    if (text.isEmpty())
        return {};
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return QStringLiteral("<p>%1</p>\n").arg(escaped);
}

// A wire object as a JSON tree.
class Render::TreeOut {
public:
    // Writes into the caller's Json through a reference, so that object must outlive the TreeOut.
    // Keys are set with operator[], so writing a key again replaces the earlier value.
    TreeOut(const Render &render, Json &object) : m_render(render), m_object(object) {}

    void text(const char *key, const QString &value) { m_object[key] = s(value); }
    void text(const char *key, const char *value) { m_object[key] = value; }
    void flag(const char *key, bool value) { m_object[key] = value; }
    void number(const char *key, qint64 value) { m_object[key] = value; }
    void null(const char *key) { m_object[key] = nullptr; }
    void value(const std::string &key, const Json &value) { m_object[key] = value; }
    void value(const char *key, Json &&value) { m_object[key] = std::move(value); }
    bool has(const std::string &key) const { return m_object.contains(key); }
    void user(const char *key, const QString &id) { m_object[key] = m_render.user(id); }
    template <typename Ids>
    void users(const char *key, const Ids &ids) {
        Json list = Json::array();
        for (const QString &id : ids)
            list.push_back(m_render.user(id));
        m_object[key] = std::move(list);
    }
    // An object under `key`, written by `write(TreeOut &)`.
    template <typename Write>
    void object(const char *key, size_t room, Write write) {
        // The nested object is filled on its own and moved in only after write returns, so the
        // inner writer never touches this object's keys.
        Json inner = objectWithRoom(room);
        TreeOut out(m_render, inner);
        write(out);
        m_object[key] = std::move(inner);
    }
    // A list of objects under `key`, one written by `write(TreeOut &, item)` per item.
    template <typename Items, typename Write>
    void objects(const char *key, const Items &items, size_t room, Write write) {
        Json list = Json::array();
        for (const auto &item : items) {
            Json inner = objectWithRoom(room);
            TreeOut out(m_render, inner);
            write(out, item);
            list.push_back(std::move(inner));
        }
        m_object[key] = std::move(list);
    }

private:
    const Render &m_render;
    Json &m_object;
};

// A wire object as JSON text, appended to a buffer; close() ends it.
class Render::TextOut {
public:
    // The constructor writes the opening brace at once, so every TextOut must get exactly one
    // close(). Nested objects write into the same buffer, so they must be finished before the
    // parent writes its next key.
    TextOut(const Render &render, std::string &out) : m_render(render), m_out(out) { m_out += '{'; }
    void close() { m_out += '}'; }

    void text(const char *key, const QString &value) {
        name(key);
        const QByteArray utf8 = value.toUtf8();
        writeJsonString(std::string_view(utf8.constData(), size_t(utf8.size())), m_out);
    }
    void text(const char *key, const char *value) {
        name(key);
        writeJsonString(value, m_out);
    }
    void flag(const char *key, bool value) {
        name(key);
        m_out += value ? "true" : "false";
    }
    void number(const char *key, qint64 value) {
        name(key);
        m_out += std::to_string(value);
    }
    void null(const char *key) {
        name(key);
        m_out += "null";
    }
    void value(std::string_view key, const Json &value) {
        name(key);
        writeJson(value, m_out);
    }
    // Linear search over the keys written so far. TextOut cannot overwrite a key as TreeOut does,
    // so flatten relies on this to skip duplicates.
    bool has(std::string_view key) const { return std::find(m_keys.cbegin(), m_keys.cend(), key) != m_keys.cend(); }
    void user(const char *key, const QString &id) {
        name(key);
        m_out += m_render.userText(id);
    }
    template <typename Ids>
    void users(const char *key, const Ids &ids) {
        name(key);
        m_out += '[';
        bool first = true;
        for (const QString &id : ids) {
            // std::exchange returns true only on the first pass, so a comma goes before every
            // element but the first.
            if (!std::exchange(first, false))
                m_out += ',';
            m_out += m_render.userText(id);
        }
        m_out += ']';
    }
    template <typename Write>
    void object(const char *key, size_t, Write write) {
        name(key);
        TextOut out(m_render, m_out);
        write(out);
        out.close();
    }
    template <typename Items, typename Write>
    void objects(const char *key, const Items &items, size_t, Write write) {
        name(key);
        m_out += '[';
        bool first = true;
        for (const auto &item : items) {
            if (!std::exchange(first, false))
                m_out += ',';
            TextOut out(m_render, m_out);
            write(out, item);
            out.close();
        }
        m_out += ']';
    }

private:
    // A comma goes before every key but the first, judged by whether any key has been recorded
    // yet.
    void name(std::string_view key) {
        if (!m_keys.empty())
            m_out += ',';
        m_keys.push_back(key);
        writeJsonString(key, m_out);
        m_out += ':';
    }

    const Render &m_render;
    std::string &m_out;
    // Holds views, not copies, so each key string must outlive this TextOut. The keys are literals
    // or keys of the custom Json being flattened.
    QVarLengthArray<std::string_view, 40> m_keys;  // written so far: custom data never repeats one
};

// Keeps references only: the store, sockets and server must outlive the Render.
Render::Render(Store &store, const Sockets &sockets, const Server &server)
    : m_store(store), m_sockets(sockets), m_server(server) {}

namespace {
// The attachment fields whose string values hold URLs that are moved between stored and served
// form.
const char *const kUrlFields[] = {"image_url", "thumb_url", "asset_url", "title_link", "og_scrape_url"};

// Works on a copy. A non-array is returned unchanged, and non-object items and non-string fields
// are left as they are.
Json rewriteUrls(const Json &attachments, const std::function<std::string(const std::string &)> &rewrite) {
    Json out = attachments;
    if (!out.is_array())
        return out;
    for (Json &a : out)
        if (a.is_object())
            for (const char *field : kUrlFields)
                if (auto it = a.find(field); it != a.end() && it->is_string())
                    *it = rewrite(it->get<std::string>());
    return out;
}
}  // namespace

Json storedAttachments(const Json &attachments, const QString &baseUrl) {
    const std::string prefix = (baseUrl + QStringLiteral("/cdn/")).toStdString();
    return rewriteUrls(attachments, [&](const std::string &url) {
        return url.rfind(prefix, 0) == 0 ? url.substr(baseUrl.size()) : url;
    });
}

Json servedAttachments(const Json &attachments, const QString &baseUrl) {
    const std::string base = baseUrl.toStdString();
    return rewriteUrls(attachments, [&](const std::string &url) { return url.rfind("/cdn/", 0) == 0 ? base + url : url; });
}

// Kind "image" goes under images and any other kind under attachments. For key "k", id "f1" and
// name "cat.png" the path is "/cdn/k/images/f1.cat.png".
QString cdnPath(const QString &apiKey, const FileRow &file) {
    const QString folder = file.kind == QLatin1String("image") ? QStringLiteral("images") : QStringLiteral("attachments");
    return QStringLiteral("/cdn/%1/%2/%3.%4").arg(apiKey, folder, file.id, file.name);
}

// A custom value that is not an object adds nothing. Callers flatten last so that has() already
// sees every fixed key; for TextOut this order is what keeps keys from repeating.
template <typename Out>
void Render::flatten(Out &out, const Json &custom) {
    if (!custom.is_object())
        return;
    for (const auto &[key, value] : custom.items())
        if (!kReserved.count(key) && !out.has(key))
            out.value(key, value);
}

// An id with no stored user still renders, with null timestamps and a null deleted_at, so messages
// keep an author object.
Json Render::user(const QString &id) const {
    if (const UserRow *u = m_store.user(id))
        return user(*u);
    // A deleted user still authors old messages.
    return Json{{"id", s(id)}, {"role", "user"}, {"banned", false}, {"online", false}, {"created_at", nullptr},
                {"updated_at", nullptr}, {"teams", Json::array()}, {"language", ""},
                {"blocked_user_ids", Json::array()}, {"deleted_at", nullptr}};
}

// With memoizing on, the first rendering of an id is kept in m_users and later calls return copies
// of it. Changes to that user made while the memo is held are not seen.
Json Render::user(const UserRow &u) const {
    if (m_memoUsers == 0)
        return renderUser(u);
    auto it = m_users.constFind(u.id);
    if (it == m_users.cend())
        it = m_users.insert(u.id, renderUser(u));
    return *it;
}

// online is false for an invisible user even with an open socket. ban_expires appears only while
// appBanned holds.
Json Render::renderUser(const UserRow &u) const {
    Json out{{"id", s(u.id)},
             {"role", s(u.role)},
             {"banned", appBanned(u)},
             {"online", m_sockets.online(u.id) && !u.invisible},
             {"created_at", s(u.createdAt)},
             {"updated_at", s(u.updatedAt)},
             {"teams", u.teams},
             {"language", s(u.language)},
             {"blocked_user_ids", Json::array()}};
    if (!u.lastActive.isEmpty())
        out["last_active"] = s(u.lastActive);
    if (appBanned(u) && !u.banExpires.isEmpty())
        out["ban_expires"] = s(u.banExpires);
    // Runs before the image rewrite, so the image checked below is the one from custom data.
    TreeOut tree(*this, out);
    flatten(tree, u.custom);
    // A picture the devserver serves itself is kept relative to it, so a demo store moves
    // between ports.
    if (const auto image = out.find("image"); image != out.end() && image->is_string() &&
                                               image->get_ref<const std::string &>().rfind("/", 0) == 0)
        *image = m_server.baseUrl().toStdString() + image->get<std::string>();
    return out;
}

// Without memoizing, the result is the shared m_text buffer, which the next call overwrites.
// TextOut appends it at once, before any further call.
const std::string &Render::userText(const QString &id) const {
    if (m_memoUsers == 0) {
        m_text.clear();
        writeJson(user(id), m_text);
        return m_text;
    }
    auto it = m_userTexts.constFind(id);
    if (it == m_userTexts.cend()) {
        std::string text;
        writeJson(user(id), text);
        it = m_userTexts.insert(id, std::move(text));
    }
    return *it;
}

// Counts only member rows with unread messages. Unread counts of 3, 0 and 2 give messages 5 and
// channels 2; a channel with no member row for the user is skipped.
Render::Totals Render::totals(const QString &userId) const {
    Totals t;
    for (const QString &cid : m_store.channelsOf(userId)) {
        const MemberRow *m = m_store.member(cid, userId);
        if (m && m->unreadMessages > 0) {
            t.messages += m->unreadMessages;
            ++t.channels;
        }
    }
    return t;
}

// Another user's view shows the real shadow ban but empty devices and mutes and zero unread
// counts. A user seeing itself gets ownUser instead.
Json Render::fullUser(const UserRow &u, bool self) const {
    if (self)
        return ownUser(u);
    Json out = user(u);
    out["shadow_banned"] = appShadowBanned(u);
    out["mutes"] = Json::array();
    out["channel_mutes"] = Json::array();
    out["devices"] = Json::array();
    out["invisible"] = u.invisible;
    out["total_unread_count"] = 0;
    out["unread_count"] = 0;
    out["unread_channels"] = 0;
    out["unread_threads"] = 0;
    return out;
}

// total_unread_count and unread_count both carry the same sum from totals; unread_threads is
// always 0.
Json Render::ownUser(const UserRow &u) const {
    Json out = user(u);
    // A shadow ban is not told to the one it hides.
    out["shadow_banned"] = false;
    out["invisible"] = u.invisible;
    Json devices = Json::array();
    for (const DeviceRow &d : m_store.devices(u.id))
        devices.push_back({{"id", s(d.id)}, {"push_provider", s(d.pushProvider)},
                           {"push_provider_name", s(d.pushProviderName)}, {"user_id", s(d.userId)},
                           {"created_at", s(d.createdAt)}, {"disabled", false}});
    out["devices"] = devices;
    Json mutes = Json::array();
    for (const Mute &m : m_store.userMutes(u.id))
        mutes.push_back(userMute(m));
    out["mutes"] = mutes;
    Json channelMutes = Json::array();
    for (const Mute &m : m_store.channelMutes(u.id))
        channelMutes.push_back(channelMute(m));
    out["channel_mutes"] = channelMutes;
    const Totals t = totals(u.id);
    out["total_unread_count"] = t.messages;
    out["unread_count"] = t.messages;
    out["unread_channels"] = t.channels;
    out["unread_threads"] = 0;
    out["total_unread_count_by_team"] = Json::object();
    out["latest_hidden_channels"] = Json::array();
    out["privacy_settings"] = Json::object();
    return out;
}

// Identical for every channel except name, which is the channel type.
Json Render::config(const ChannelRow &channel) {
    return Json{{"name", s(channel.type)},
                {"typing_events", true},
                {"read_events", true},
                {"connect_events", true},
                {"search", true},
                {"reactions", true},
                {"replies", true},
                {"quotes", true},
                {"mutes", true},
                {"uploads", true},
                {"url_enrichment", false},
                {"custom_events", true},
                {"push_notifications", true},
                {"reminders", false},
                {"polls", false},
                {"shared_locations", false},
                {"delivery_events", false},
                {"mark_messages_pending", false},
                {"count_messages", true},
                {"skip_last_msg_update_for_system_msgs", false},
                {"user_message_reminders", false},
                {"message_retention", "infinite"},
                {"max_message_length", 5000},
                {"automod", "disabled"},
                {"automod_behavior", "flag"},
                {"commands", Json::array()},
                {"created_at", "2024-01-01T00:00:00.000000Z"},
                {"updated_at", "2024-01-01T00:00:00.000000Z"}};
}

// member_count counts every stored member of the channel. created_by, last_message_at,
// truncated_at, team and cooldown appear only when set, and custom data is flattened after all of
// them.
Json Render::channelBase(const ChannelRow &c) const {
    Json out{{"id", s(c.id)},
             {"type", s(c.type)},
             {"cid", s(c.cid)},
             {"created_at", s(c.createdAt)},
             {"updated_at", s(c.updatedAt)},
             {"frozen", c.frozen},
             {"disabled", c.disabled},
             {"member_count", qint64(m_store.members(c.cid).size())},
             {"config", config(c)}};
    if (!c.createdBy.isEmpty())
        out["created_by"] = user(c.createdBy);
    if (!c.lastMessageAt.isEmpty())
        out["last_message_at"] = s(c.lastMessageAt);
    if (!c.truncatedAt.isEmpty())
        out["truncated_at"] = s(c.truncatedAt);
    if (!c.team.isEmpty())
        out["team"] = s(c.team);
    if (c.cooldown > 0)
        out["cooldown"] = c.cooldown;
    TreeOut tree(*this, out);
    flatten(tree, c.custom);
    return out;
}

// The viewer-dependent keys are set after channelBase has flattened custom data, so they replace
// any custom key of the same name.
Json Render::channel(const ChannelRow &c, const UserRow &viewer) const {
    Json out = channelBase(c);
    const MemberRow *m = m_store.member(c.cid, viewer.id);
    out["hidden"] = m && m->hidden;
    bool muted = false;
    // Scans all of the viewer's channel mutes. If several match this channel, the last one with an
    // expiry sets mute_expires_at.
    for (const Mute &mute : m_store.channelMutes(viewer.id)) {
        if (mute.target == c.cid) {
            muted = true;
            if (!mute.expires.isEmpty())
                out["mute_expires_at"] = s(mute.expires);
        }
    }
    out["muted"] = muted;
    Json caps = Json::array();
    for (const QString &cap : ownCapabilities(m_store, viewer, c))
        caps.push_back(s(cap));
    out["own_capabilities"] = caps;
    return out;
}

// Tree form of writeMember, for callers that need a single member as Json.
Json Render::member(const MemberRow &m) const {
    Json out = objectWithRoom(12);
    TreeOut tree(*this, out);
    writeMember(tree, m);
    return out;
}

template <typename Out>
void Render::writeMember(Out &out, const MemberRow &m) const {
    // A channel ban is either visible or shadow: banned and shadow_banned are never both true.
    // Roles map as owner to owner, channel_moderator to moderator, and anything else to member.
    const ChannelBan *ban = m_store.channelBan(m.cid, m.userId);
    const bool owner = m.channelRole == QLatin1String("owner");
    const bool moderator = m.channelRole == QLatin1String("channel_moderator");
    out.text("user_id", m.userId);
    out.user("user", m.userId);
    out.text("channel_role", m.channelRole);
    out.text("role", owner ? "owner" : (moderator ? "moderator" : "member"));
    out.flag("is_moderator", moderator);
    out.flag("banned", ban && !ban->shadow);
    out.flag("shadow_banned", ban && ban->shadow);
    out.flag("notifications_muted", false);
    out.text("status", "member");
    out.text("created_at", m.createdAt);
    out.text("updated_at", m.updatedAt);
    if (ban && !ban->expires.isEmpty())
        out.text("ban_expires", ban->expires);
    flatten(out, m.custom);
}

Json Render::read(const MemberRow &m) const {
    Json out = objectWithRoom(4);
    TreeOut tree(*this, out);
    writeRead(tree, m);
    return out;
}

// last_read is written even when empty; last_read_message_id only when set.
template <typename Out>
void Render::writeRead(Out &out, const MemberRow &m) const {
    out.user("user", m.userId);
    out.text("last_read", m.lastRead);
    out.number("unread_messages", m.unreadMessages);
    if (!m.lastReadMessageId.isEmpty())
        out.text("last_read_message_id", m.lastReadMessageId);
}

// Custom data cannot replace the fixed fields, which are already in the object when flatten checks
// has().
Json Render::reaction(const ReactionRow &r) const {
    Json out{{"message_id", s(r.messageId)}, {"user_id", s(r.userId)}, {"user", user(r.userId)},
             {"type", s(r.type)}, {"score", r.score}, {"created_at", s(r.createdAt)}, {"updated_at", s(r.updatedAt)}};
    TreeOut tree(*this, out);
    flatten(tree, r.custom);
    return out;
}

// With no reactions, the same five keys are written empty, so the output shape does not depend on
// the input.
template <typename Out>
void Render::addReactions(Out &out, const std::vector<ReactionRow> &reactions, const QString &viewer) const {
    if (reactions.empty()) {
        // Most messages: nothing to count.
        out.value("latest_reactions", Json::array());
        out.value("own_reactions", Json::array());
        out.value("reaction_counts", Json::object());
        out.value("reaction_scores", Json::object());
        out.value("reaction_groups", Json::object());
        return;
    }
    Json latest = Json::array(), own = Json::array(), counts = Json::object(), scores = Json::object(),
         groups = Json::object();
    for (const ReactionRow &r : reactions) {
        const std::string type = s(r.type);
        // latest keeps the first ten in input order. own keeps the viewer's first ten and stays
        // empty when the viewer id is empty.
        if (latest.size() < 10)
            latest.push_back(reaction(r));
        if (!viewer.isEmpty() && r.userId == viewer && own.size() < 10)
            own.push_back(reaction(r));
        counts[type] = counts.value(type, 0) + 1;
        scores[type] = scores.value(type, qint64(0)) + r.score;
        Json &g = groups[type];
        if (g.is_null())
            g = Json::object();
        g["count"] = g.value("count", 0) + 1;
        g["sum_scores"] = g.value("sum_scores", qint64(0)) + r.score;
        // Reactions come newest first.
        if (!g.contains("last_reaction_at"))
            g["last_reaction_at"] = s(r.createdAt);
        // Overwritten on every reaction of the type, so it ends as the time of the last one seen.
        // Reactions at t3 then t1 give last_reaction_at t3 and first_reaction_at t1, with count 2.
        g["first_reaction_at"] = s(r.createdAt);
    }
    out.value("latest_reactions", std::move(latest));
    out.value("own_reactions", std::move(own));
    out.value("reaction_counts", std::move(counts));
    out.value("reaction_scores", std::move(scores));
    out.value("reaction_groups", std::move(groups));
}

// Fetches this message's reactions on its own. writeMessages fetches them in one batch instead.
Json Render::message(const MessageRow &m, const QString &viewer, bool withQuote) const {
    return message(m, viewer, withQuote, m_store.reactions(m.id));
}

// Writes the list under a temporary key and moves it out, so it shares writeMessages' batching and
// memo.
Json Render::messages(const std::vector<MessageRow> &rows, const QString &viewer) const {
    Json out = Json::object();
    TreeOut tree(*this, out);
    writeMessages(tree, "messages", rows, viewer);
    return std::move(out["messages"]);
}

template <typename Out>
void Render::writeMessages(Out &out, const char *key, const std::vector<MessageRow> &rows, const QString &viewer) const {
    // One reactionsOf call covers every row, and an empty page skips the store. kNone is static so
    // the reference passed for messages without reactions stays valid.
    const UserMemo memo(*this);
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const MessageRow &m : rows)
        ids << m.id;
    const auto reactions = ids.isEmpty() ? QHash<QString, std::vector<ReactionRow>>() : m_store.reactionsOf(ids);
    static const std::vector<ReactionRow> kNone;
    out.objects(key, rows, 36, [&](auto &item, const MessageRow &m) {
        const auto it = reactions.constFind(m.id);
        writeMessage(item, m, viewer, true, it == reactions.cend() ? kNone : *it);
    });
}

Json Render::message(const MessageRow &m, const QString &viewer, bool withQuote,
                     const std::vector<ReactionRow> &reactions) const {
    Json out = objectWithRoom(36);
    TreeOut tree(*this, out);
    writeMessage(tree, m, viewer, withQuote, reactions);
    return out;
}

// Non-string entries in mentionedUsers are skipped. Mentioned users, pinned_by and thread
// participants are rendered through user(), so ids with no stored user still render.
template <typename Out>
void Render::writeMessage(Out &out, const MessageRow &m, const QString &viewer, bool withQuote,
                          const std::vector<ReactionRow> &reactions) const {
    QStringList mentioned;
    for (const Json &id : m.mentionedUsers)
        if (id.is_string())
            mentioned << QString::fromStdString(id.get<std::string>());
    out.text("id", m.id);
    out.text("text", m.text);
    out.text("html", renderHtml(m.text));
    out.text("type", m.type);
    out.user("user", m.userId);
    out.text("cid", m.cid);
    // An empty array is written as is. Anything else goes through servedAttachments, which returns
    // a non-array unchanged.
    if (m.attachments.is_array() && m.attachments.empty())
        out.value("attachments", m.attachments);
    else
        out.value("attachments", servedAttachments(m.attachments, m_server.baseUrl()));
    out.users("mentioned_users", mentioned);
    out.flag("mentioned_channel", false);
    out.flag("mentioned_here", false);
    out.number("reply_count", m.replyCount);
    out.number("deleted_reply_count", m.deletedReplyCount);
    out.flag("pinned", m.pinned);
    auto optionalTime = [&out](const char *key, const QString &time) {
        if (time.isEmpty())
            out.null(key);
        else
            out.text(key, time);
    };
    optionalTime("pinned_at", m.pinnedAt);
    if (m.pinnedBy.isEmpty())
        out.null("pinned_by");
    else
        out.user("pinned_by", m.pinnedBy);
    optionalTime("pin_expires", m.pinExpires);
    out.flag("silent", m.silent);
    // The author sees its own shadowed message as not shadowed.
    out.flag("shadowed", m.shadowed && viewer != m.userId);
    out.value("restricted_visibility", Json::array());
    out.text("created_at", m.createdAt);
    out.text("updated_at", m.updatedAt);
    addReactions(out, reactions, viewer);
    // parent_id and show_in_channel exist only on replies.
    if (!m.parentId.isEmpty()) {
        out.text("parent_id", m.parentId);
        out.flag("show_in_channel", m.showInChannel);
    }
    if (m.replyCount > 0)
        out.users("thread_participants", m_store.threadParticipants(m.id));
    if (!m.deletedAt.isEmpty())
        out.text("deleted_at", m.deletedAt);
    if (!m.textUpdatedAt.isEmpty())
        out.text("message_text_updated_at", m.textUpdatedAt);
    // quoted_message_id is kept even when the quoted message is gone. The nested call passes
    // withQuote false, so a quote inside a quote, including a message quoting itself, renders only
    // one level deep.
    if (!m.quotedMessageId.isEmpty()) {
        out.text("quoted_message_id", m.quotedMessageId);
        if (withQuote)
            if (auto quoted = m_store.message(m.quotedMessageId)) {
                const auto quotedReactions = m_store.reactions(quoted->id);
                out.object("quoted_message", 36, [&](auto &inner) {
                    writeMessage(inner, *quoted, viewer, false, quotedReactions);
                });
            }
    }
    flatten(out, m.custom);
}

// When the muted channel is no longer stored, the channel object holds only its cid.
Json Render::channelMute(const Mute &mute) const {
    Json out{{"user", user(mute.userId)}, {"created_at", s(mute.createdAt)}, {"updated_at", s(mute.updatedAt)}};
    if (const ChannelRow *c = m_store.channel(mute.target))
        out["channel"] = channelBase(*c);
    else
        out["channel"] = Json{{"cid", s(mute.target)}};
    if (!mute.expires.isEmpty())
        out["expires"] = s(mute.expires);
    return out;
}

// The target id goes through user(), so a deleted target still renders as a placeholder user.
Json Render::userMute(const Mute &mute) const {
    Json out{{"user", user(mute.userId)}, {"target", user(mute.target)}, {"created_at", s(mute.createdAt)},
             {"updated_at", s(mute.updatedAt)}};
    if (!mute.expires.isEmpty())
        out["expires"] = s(mute.expires);
    return out;
}

// Tree form of writeState, returning the channel state as Json.
Json Render::channelState(const ChannelRow &c, const UserRow &viewer, const StateOptions &options) const {
    Json out = objectWithRoom(14);
    TreeOut tree(*this, out);
    writeState(tree, c, viewer, options);
    return out;
}

// Text form of writeState: appends one JSON object to the end of out and closes it.
void Render::writeChannelState(std::string &out, const ChannelRow &c, const UserRow &viewer,
                               const StateOptions &options) const {
    TextOut text(*this, out);
    writeState(text, c, viewer, options);
    text.close();
}

template <typename Out>
void Render::writeState(Out &out, const ChannelRow &c, const UserRow &viewer, const StateOptions &options) const {
    const UserMemo memo(*this);
    const MemberRow *own = m_store.member(c.cid, viewer.id);
    // Messages at or before the later of the channel's truncation and the viewer's hide time are
    // left out. The times are compared as strings, which orders them correctly only when they
    // share one format.
    QString notBefore = c.truncatedAt;
    if (own && own->hideMessagesBefore > notBefore)
        notBefore = own->hideMessagesBefore;
    // Filtering happens after the limit of ten is applied, so fewer than ten pinned messages can
    // remain.
    std::vector<MessageRow> pinnedRows = m_store.pinnedMessages(c.cid, 10);
    if (!notBefore.isEmpty())
        pinnedRows.erase(std::remove_if(pinnedRows.begin(), pinnedRows.end(),
                                        [&](const MessageRow &m) { return m.createdAt <= notBefore; }),
                         pinnedRows.end());
    const auto &all = m_store.members(c.cid);
    // The offset is clamped into the list and the end capped at its size. With 6 members, offset 5
    // and limit 3 give one member; an offset past the end or a negative limit gives none.
    const size_t firstMember = size_t(std::clamp(options.membersOffset, 0, int(all.size())));
    const size_t memberEnd = std::min(all.size(), firstMember + size_t(std::max(options.membersLimit, 0)));
    const std::span<const MemberRow> members = std::span<const MemberRow>(all).subspan(firstMember, memberEnd - firstMember);
    const QStringList watcherIds = m_sockets.watcherIds(c.cid);
    out.value("channel", channel(c, viewer));
    writeMessages(out, "messages", m_store.channelMessages(c.cid, options.messages, notBefore), viewer.id);
    writeMessages(out, "pinned_messages", pinnedRows, viewer.id);
    out.objects("members", members, 12, [&](auto &item, const MemberRow &m) { writeMember(item, m); });
    // Reads cover every member, not just the page of members.
    out.objects("read", all, 4, [&](auto &item, const MemberRow &m) { writeRead(item, m); });
    // watcher_count is the full count, while the list is capped at watchersLimit; a negative limit
    // lists none.
    out.number("watcher_count", qint64(watcherIds.size()));
    out.users("watchers", watcherIds.mid(0, std::max(options.watchersLimit, 0)));
    out.flag("hidden", own && own->hidden);
    out.value("threads", Json::array());
    out.value("pending_messages", Json::array());
    out.value("active_live_locations", Json::array());
    // A viewer with no member row gets no membership object and no hide_messages_before.
    if (own) {
        out.object("membership", 12, [&](auto &item) { writeMember(item, *own); });
        if (!own->hideMessagesBefore.isEmpty())
            out.text("hide_messages_before", own->hideMessagesBefore);
    }
}

}  // namespace dev::chat
