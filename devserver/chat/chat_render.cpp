#include "chat_render.h"

#include "chat_permissions.h"
#include "util.h"

#include <set>

namespace dev::chat {

namespace {

Json optionalTime(const QString &time) {
    return time.isEmpty() ? Json(nullptr) : Json(s(time));
}

const std::set<std::string> kReserved = {
    "id", "cid", "type", "role", "banned", "online", "created_at", "updated_at", "last_active", "teams",
    "language", "invisible", "devices", "mutes", "channel_mutes", "user", "user_id", "channel_role",
    "members", "member_count", "own_capabilities", "config", "created_by", "text", "html", "attachments",
    "latest_reactions", "own_reactions", "reaction_counts", "reaction_scores", "reply_count", "shadowed",
    "pinned", "frozen", "disabled", "deleted_at", "channel", "message", "messages", "read"};

}  // namespace

QString renderHtml(const QString &text) {
    if (text.isEmpty())
        return {};
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return QStringLiteral("<p>%1</p>\n").arg(escaped);
}

Render::Render(Store &store, const Sockets &sockets, const Server &server)
    : m_store(store), m_sockets(sockets), m_server(server) {}

namespace {
const char *const kUrlFields[] = {"image_url", "thumb_url", "asset_url", "title_link", "og_scrape_url"};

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

QString cdnPath(const QString &apiKey, const FileRow &file) {
    const QString folder = file.kind == QLatin1String("image") ? QStringLiteral("images") : QStringLiteral("attachments");
    return QStringLiteral("/cdn/%1/%2/%3.%4").arg(apiKey, folder, file.id, file.name);
}

void Render::flatten(Json &out, const Json &custom) {
    if (!custom.is_object())
        return;
    for (const auto &[key, value] : custom.items())
        if (!kReserved.count(key) && !out.contains(key))
            out[key] = value;
}

Json Render::user(const QString &id) const {
    if (const UserRow *u = m_store.user(id))
        return user(*u);
    // A deleted user still authors old messages.
    return Json{{"id", s(id)}, {"role", "user"}, {"banned", false}, {"online", false}, {"created_at", nullptr},
                {"updated_at", nullptr}, {"teams", Json::array()}, {"language", ""},
                {"blocked_user_ids", Json::array()}, {"deleted_at", nullptr}};
}

Json Render::user(const UserRow &u) const {
    if (m_memoUsers == 0)
        return renderUser(u);
    auto it = m_users.constFind(u.id);
    if (it == m_users.cend())
        it = m_users.insert(u.id, renderUser(u));
    return *it;
}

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
    flatten(out, u.custom);
    // A picture the devserver serves itself is kept relative to it, so a demo store moves
    // between ports.
    if (const auto image = out.find("image"); image != out.end() && image->is_string() &&
                                               image->get_ref<const std::string &>().rfind("/", 0) == 0)
        *image = m_server.baseUrl().toStdString() + image->get<std::string>();
    return out;
}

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
    flatten(out, c.custom);
    return out;
}

Json Render::channel(const ChannelRow &c, const UserRow &viewer) const {
    Json out = channelBase(c);
    const MemberRow *m = m_store.member(c.cid, viewer.id);
    out["hidden"] = m && m->hidden;
    bool muted = false;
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

Json Render::member(const MemberRow &m) const {
    const ChannelBan *ban = m_store.channelBan(m.cid, m.userId);
    const bool owner = m.channelRole == QLatin1String("owner");
    Json out{{"user_id", s(m.userId)},
             {"user", user(m.userId)},
             {"channel_role", s(m.channelRole)},
             {"role", owner ? "owner" : (m.channelRole == QLatin1String("channel_moderator") ? "moderator" : "member")},
             {"is_moderator", m.channelRole == QLatin1String("channel_moderator")},
             {"banned", ban && !ban->shadow},
             {"shadow_banned", ban && ban->shadow},
             {"notifications_muted", false},
             {"status", "member"},
             {"created_at", s(m.createdAt)},
             {"updated_at", s(m.updatedAt)}};
    if (ban && !ban->expires.isEmpty())
        out["ban_expires"] = s(ban->expires);
    flatten(out, m.custom);
    return out;
}

Json Render::read(const MemberRow &m) const {
    Json out{{"user", user(m.userId)}, {"last_read", s(m.lastRead)}, {"unread_messages", m.unreadMessages}};
    if (!m.lastReadMessageId.isEmpty())
        out["last_read_message_id"] = s(m.lastReadMessageId);
    return out;
}

Json Render::reaction(const ReactionRow &r) const {
    Json out{{"message_id", s(r.messageId)}, {"user_id", s(r.userId)}, {"user", user(r.userId)},
             {"type", s(r.type)}, {"score", r.score}, {"created_at", s(r.createdAt)}, {"updated_at", s(r.updatedAt)}};
    flatten(out, r.custom);
    return out;
}

void Render::addReactions(Json &out, const std::vector<ReactionRow> &reactions, const QString &viewer) const {
    Json latest = Json::array(), own = Json::array(), counts = Json::object(), scores = Json::object(),
         groups = Json::object();
    for (const ReactionRow &r : reactions) {
        const std::string type = s(r.type);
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
        g["first_reaction_at"] = s(r.createdAt);
    }
    out["latest_reactions"] = std::move(latest);
    out["own_reactions"] = std::move(own);
    out["reaction_counts"] = std::move(counts);
    out["reaction_scores"] = std::move(scores);
    out["reaction_groups"] = std::move(groups);
}

Json Render::message(const MessageRow &m, const QString &viewer, bool withQuote) const {
    return message(m, viewer, withQuote, m_store.reactions(m.id));
}

Json Render::messages(const std::vector<MessageRow> &rows, const QString &viewer) const {
    const UserMemo memo(*this);
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const MessageRow &m : rows)
        ids << m.id;
    const auto reactions = m_store.reactionsOf(ids);
    static const std::vector<ReactionRow> kNone;
    Json out = Json::array();
    for (const MessageRow &m : rows) {
        const auto it = reactions.constFind(m.id);
        out.push_back(message(m, viewer, true, it == reactions.cend() ? kNone : *it));
    }
    return out;
}

Json Render::message(const MessageRow &m, const QString &viewer, bool withQuote,
                     const std::vector<ReactionRow> &reactions) const {
    Json mentioned = Json::array();
    for (const Json &id : m.mentionedUsers)
        if (id.is_string())
            mentioned.push_back(user(QString::fromStdString(id.get<std::string>())));
    Json out = objectWithRoom(36);
    out["id"] = s(m.id);
    out["text"] = s(m.text);
    out["html"] = s(renderHtml(m.text));
    out["type"] = s(m.type);
    out["user"] = user(m.userId);
    out["cid"] = s(m.cid);
    out["attachments"] = servedAttachments(m.attachments, m_server.baseUrl());
    out["mentioned_users"] = std::move(mentioned);
    out["mentioned_channel"] = false;
    out["mentioned_here"] = false;
    out["reply_count"] = m.replyCount;
    out["deleted_reply_count"] = m.deletedReplyCount;
    out["pinned"] = m.pinned;
    out["pinned_at"] = optionalTime(m.pinnedAt);
    out["pinned_by"] = m.pinnedBy.isEmpty() ? Json(nullptr) : user(m.pinnedBy);
    out["pin_expires"] = optionalTime(m.pinExpires);
    out["silent"] = m.silent;
    out["shadowed"] = m.shadowed && viewer != m.userId;
    out["restricted_visibility"] = Json::array();
    out["created_at"] = s(m.createdAt);
    out["updated_at"] = s(m.updatedAt);
    addReactions(out, reactions, viewer);
    if (!m.parentId.isEmpty()) {
        out["parent_id"] = s(m.parentId);
        out["show_in_channel"] = m.showInChannel;
    }
    if (m.replyCount > 0) {
        Json participants = Json::array();
        for (const QString &id : m_store.threadParticipants(m.id))
            participants.push_back(user(id));
        out["thread_participants"] = std::move(participants);
    }
    if (!m.deletedAt.isEmpty())
        out["deleted_at"] = s(m.deletedAt);
    if (!m.textUpdatedAt.isEmpty())
        out["message_text_updated_at"] = s(m.textUpdatedAt);
    if (!m.quotedMessageId.isEmpty()) {
        out["quoted_message_id"] = s(m.quotedMessageId);
        if (withQuote)
            if (auto quoted = m_store.message(m.quotedMessageId))
                out["quoted_message"] = message(*quoted, viewer, false);
    }
    flatten(out, m.custom);
    return out;
}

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

Json Render::userMute(const Mute &mute) const {
    Json out{{"user", user(mute.userId)}, {"target", user(mute.target)}, {"created_at", s(mute.createdAt)},
             {"updated_at", s(mute.updatedAt)}};
    if (!mute.expires.isEmpty())
        out["expires"] = s(mute.expires);
    return out;
}

Json Render::channelState(const ChannelRow &c, const UserRow &viewer, const StateOptions &options) const {
    const UserMemo memo(*this);
    const MemberRow *own = m_store.member(c.cid, viewer.id);
    QString notBefore = c.truncatedAt;
    if (own && own->hideMessagesBefore > notBefore)
        notBefore = own->hideMessagesBefore;
    Json messages = this->messages(m_store.channelMessages(c.cid, options.messages, notBefore), viewer.id);
    std::vector<MessageRow> pinnedRows = m_store.pinnedMessages(c.cid, 10);
    if (!notBefore.isEmpty())
        pinnedRows.erase(std::remove_if(pinnedRows.begin(), pinnedRows.end(),
                                        [&](const MessageRow &m) { return m.createdAt <= notBefore; }),
                         pinnedRows.end());
    Json pinned = this->messages(pinnedRows, viewer.id);
    const auto &all = m_store.members(c.cid);
    Json members = Json::array();
    for (int i = options.membersOffset; i < int(all.size()) && int(members.size()) < options.membersLimit; ++i)
        members.push_back(member(all[size_t(i)]));
    Json reads = Json::array();
    for (const MemberRow &m : all)
        reads.push_back(read(m));
    Json watchers = Json::array();
    const QStringList watcherIds = m_sockets.watcherIds(c.cid);
    for (const QString &id : watcherIds)
        if (int(watchers.size()) < options.watchersLimit)
            watchers.push_back(user(id));
    Json out = objectWithRoom(14);
    out["channel"] = channel(c, viewer);
    out["messages"] = std::move(messages);
    out["pinned_messages"] = std::move(pinned);
    out["members"] = std::move(members);
    out["read"] = std::move(reads);
    out["watcher_count"] = qint64(watcherIds.size());
    out["watchers"] = std::move(watchers);
    out["hidden"] = own && own->hidden;
    out["threads"] = Json::array();
    out["pending_messages"] = Json::array();
    out["active_live_locations"] = Json::array();
    if (own) {
        out["membership"] = member(*own);
        if (!own->hideMessagesBefore.isEmpty())
            out["hide_messages_before"] = s(own->hideMessagesBefore);
    }
    return out;
}

}  // namespace dev::chat
