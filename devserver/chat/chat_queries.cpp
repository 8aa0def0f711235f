/*
 * Filters, sorts and pages channels and users for the query calls. A FieldLookup exposes each row
 * to the filter matcher and sort comparator: a closure that maps a field name to an optional JSON
 * value. Known fields are computed from the row; any other name is read from the row's custom
 * data, with dotted names taken as paths. A query keeps the rows the filter matches, puts them in
 * a default order, re-sorts them stably by the requested fields, then cuts the page. The closures
 * capture parts, the viewer and the row by reference, so they must not outlive them.
 */
#include "chat_queries.h"

#include "chat_permissions.h"

#include <algorithm>

namespace dev::chat {

namespace {

// Empty text counts as absent, so a filter on an unset time or team sees no value rather than an
// empty string.
std::optional<Json> text(const QString &value) {
    if (value.isEmpty())
        return std::nullopt;
    return Json(value.toStdString());
}

// A name containing a dot is resolved as a path; otherwise it is a top-level key, and a missing
// key gives nullopt.
std::optional<Json> custom(const Json &object, const std::string &field) {
    if (field.find('.') != std::string::npos)
        return resolvePath(object, field);
    auto it = object.find(field);
    if (it == object.end())
        return std::nullopt;
    return *it;
}

template <typename T>
void sortAndPage(std::vector<T> &rows, const std::vector<SortField> &sort,
                 const std::function<FieldLookup(T)> &fields, int offset, int limit) {
    // Each row's lookup is built once before sorting. stable_sort keeps the default order among
    // rows whose requested fields tie.
    if (!sort.empty()) {
        std::vector<std::pair<T, FieldLookup>> keyed;
        for (T row : rows)
            keyed.emplace_back(row, fields(row));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const auto &a, const auto &b) { return compareBySort(sort, a.second, b.second) < 0; });
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].first;
    }
    // An offset past the end gives an empty page. Example: 10 rows, offset 8, limit 5 leaves rows
    // 8 and 9.
    if (offset >= int(rows.size())) {
        rows.clear();
        return;
    }
    rows.erase(rows.begin(), rows.begin() + offset);
    if (int(rows.size()) > limit)
        rows.resize(size_t(limit));
}

}  // namespace

FieldLookup channelFields(const ChatParts &parts, const UserRow &viewer, const ChannelRow &channel) {
    return [&parts, &viewer, &channel](const std::string &field) -> std::optional<Json> {
        const Store &store = parts.store;
        // Looked up again on each field request, because the closure is called once per field.
        const MemberRow *own = store.member(channel.cid, viewer.id);
        if (field == "cid") return Json(channel.cid.toStdString());
        if (field == "id") return Json(channel.id.toStdString());
        if (field == "type") return Json(channel.type.toStdString());
        if (field == "team") return text(channel.team);
        if (field == "created_by_id") return text(channel.createdBy);
        if (field == "created_at") return text(channel.createdAt);
        if (field == "updated_at") return text(channel.updatedAt);
        if (field == "last_message_at") return text(channel.lastMessageAt);
        // The later of the two ISO strings, compared as text; with no message yet, the empty
        // lastMessageAt sorts first, so createdAt is used.
        if (field == "last_updated")
            return Json(std::max(channel.lastMessageAt, channel.createdAt).toStdString());
        if (field == "member_count") return Json(qint64(store.members(channel.cid).size()));
        if (field == "frozen") return Json(channel.frozen);
        if (field == "disabled") return Json(channel.disabled);
        if (field == "distinct") return Json(channel.distinct);
        if (field == "members") {
            Json ids = Json::array();
            for (const MemberRow &m : store.members(channel.cid))
                ids.push_back(m.userId.toStdString());
            return ids;
        }
        if (field == "member.user.name") {
            Json names = Json::array();
            for (const MemberRow &m : store.members(channel.cid))
                if (const UserRow *u = store.user(m.userId))
                    names.push_back(u->custom.value("name", u->id.toStdString()));
            return names;
        }
        if (field == "joined") return Json(own != nullptr);
        if (field == "hidden") return Json(own && own->hidden);
        if (field == "muted") return Json(store.channelMuted(viewer.id, channel.cid));
        if (field == "has_unread") return Json(own && own->unreadMessages > 0);
        if (field == "unread_count") return Json(own ? own->unreadMessages : 0);
        if (field == "channel_role") return own ? text(own->channelRole) : std::nullopt;
        // These are answered with false for every channel.
        if (field == "pinned" || field == "archived" || field == "blocked") return Json(false);
        // Reports the viewer's own app ban as "only" when in force, otherwise "excluded".
        if (field == "app_banned") return Json(appBanned(viewer) ? "only" : "excluded");
        return custom(channel.custom, field);
    };
}

FieldLookup userFields(const ChatParts &parts, const UserRow &user) {
    return [&parts, &user](const std::string &field) -> std::optional<Json> {
        if (field == "id") return Json(user.id.toStdString());
        if (field == "role") return Json(user.role.toStdString());
        if (field == "teams") return user.teams;
        if (field == "banned") return Json(appBanned(user));
        if (field == "shadow_banned") return Json(appShadowBanned(user));
        if (field == "created_at") return text(user.createdAt);
        if (field == "updated_at") return text(user.updatedAt);
        if (field == "last_active") return text(user.lastActive);
        if (field == "language") return Json(user.language.toStdString());
        // Invisible users count as offline even while connected.
        if (field == "online") return Json(parts.sockets.online(user.id) && !user.invisible);
        if (field == "invisible") return Json(user.invisible);
        return custom(user.custom, field);
    };
}

FieldLookup memberFields(const ChatParts &parts, const MemberRow &member) {
    return [&parts, &member](const std::string &field) -> std::optional<Json> {
        // The ban row is fetched on every call, whatever field is asked for.
        const ChannelBan *ban = parts.store.channelBan(member.cid, member.userId);
        if (field == "id" || field == "user_id") return Json(member.userId.toStdString());
        if (field == "channel_role") return Json(member.channelRole.toStdString());
        if (field == "banned") return Json(ban && !ban->shadow);
        if (field == "shadow_banned") return Json(ban && ban->shadow);
        if (field == "created_at") return text(member.createdAt);
        if (field == "updated_at") return text(member.updatedAt);
        if (field == "joined") return Json(true);
        // Only the exact role channel_moderator counts here, while capabilities treat any role
        // other than channel_member as moderator.
        if (field == "is_moderator") return Json(member.channelRole == QLatin1String("channel_moderator"));
        const UserRow *user = parts.store.user(member.userId);
        // The fields below need the user record; if it is missing, they all give no value.
        if (!user)
            return std::nullopt;
        if (field == "name") return custom(user->custom, "name");
        // Names starting with "user." go to the user lookup with the prefix cut off, for example
        // user.role becomes role.
        if (field.rfind("user.", 0) == 0) return userFields(parts, *user)(field.substr(5));
        return custom(member.custom, field);
    };
}

FieldLookup messageFields(const ChatParts &parts, const MessageRow &message, const Json &rendered) {
    return [&parts, &message, &rendered](const std::string &field) -> std::optional<Json> {
        if (field == "id") return Json(message.id.toStdString());
        if (field == "cid") return Json(message.cid.toStdString());
        if (field == "text") return Json(message.text.toStdString());
        if (field == "type") return Json(message.type.toStdString());
        if (field == "user_id" || field == "user.id") return Json(message.userId.toStdString());
        if (field == "parent_id") return text(message.parentId);
        if (field == "pinned") return Json(message.pinned);
        if (field == "reply_count") return Json(message.replyCount);
        if (field == "created_at") return text(message.createdAt);
        if (field == "updated_at") return text(message.updatedAt);
        if (field == "attachments") return message.attachments;
        if (field == "mentioned_users.id") return message.mentionedUsers;
        // Always 0: no relevance score is computed.
        if (field == "relevance") return Json(0);
        if (field.rfind("attachments.", 0) == 0)
            return resolvePath(message.attachments, field.substr(12));
        if (field.rfind("user.", 0) == 0) {
            if (const UserRow *u = parts.store.user(message.userId))
                return userFields(parts, *u)(field.substr(5));
            return std::nullopt;
        }
        // The message's custom data is checked first, then the rendered message for any other
        // field.
        if (auto value = custom(message.custom, field))
            return value;
        return custom(rendered, field);
    };
}

std::vector<const ChannelRow *> queryChannels(const ChatParts &parts, const UserRow &viewer, const Json &filter,
                                              const std::vector<SortField> &sort, int offset, int limit) {
    validateFilter(filter);
    // Hidden channels are dropped unless the filter names hidden itself.
    const bool hiddenNamed = filterMentions(filter, "hidden");
    std::vector<const ChannelRow *> rows;
    const FilterMatcher matcher(filter);
    for (const ChannelRow *c : parts.store.channels()) {
        if (!canRead(parts.store, viewer, *c))
            continue;
        const FieldLookup fields = channelFields(parts, viewer, *c);
        // The hidden field always gives a boolean, so the value is present here.
        if (!hiddenNamed && fields("hidden")->get<bool>())
            continue;
        if (matcher.matches(fields))
            rows.push_back(c);
    }
    // Ties keep a stable order: newest first, then by cid.
    std::sort(rows.begin(), rows.end(), [](const ChannelRow *a, const ChannelRow *b) {
        // Compares the later of last message and creation time as ISO strings, the same value as
        // the last_updated field.
        const QString ua = std::max(a->lastMessageAt, a->createdAt), ub = std::max(b->lastMessageAt, b->createdAt);
        return ua != ub ? ua > ub : a->cid < b->cid;
    });
    sortAndPage<const ChannelRow *>(rows, sort, [&](const ChannelRow *c) { return channelFields(parts, viewer, *c); },
                                    offset, limit);
    return rows;
}

std::vector<const UserRow *> queryUsers(const ChatParts &parts, const Json &filter, const std::vector<SortField> &sort,
                                        int offset, int limit) {
    validateFilter(filter);
    std::vector<const UserRow *> rows;
    const FilterMatcher matcher(filter);
    // Every stored user is a candidate; no read check is applied to users.
    for (const UserRow *u : parts.store.users())
        if (matcher.matches(userFields(parts, *u)))
            rows.push_back(u);
    // Default order: newest users first.
    std::stable_sort(rows.begin(), rows.end(), [](const UserRow *a, const UserRow *b) { return a->createdAt > b->createdAt; });
    sortAndPage<const UserRow *>(rows, sort, [&](const UserRow *u) { return userFields(parts, *u); }, offset, limit);
    return rows;
}

}  // namespace dev::chat
