// Channel endpoints: query channels, get-or-create and watch, updates, members, reads,
// events, unread counts and sync.

#include "chat_error.h"
#include "chat_input.h"
#include "chat_permissions.h"
#include "chat_queries.h"
#include "chat_routes.h"
#include "util.h"

namespace dev::chat {

namespace {

const QString kChannel = QStringLiteral("/channels/([^/]+)/([^/]+)");

MessagePage messagePage(const Json &object, int fallback) {
    MessagePage page;
    page.limit = boundedInt(object, "limit", fallback, 300, "messages.limit");
    page.idLt = optText(object, "id_lt");
    page.idLte = optText(object, "id_lte");
    page.idGt = optText(object, "id_gt");
    page.idGte = optText(object, "id_gte");
    page.idAround = optText(object, "id_around");
    page.createdBefore = optText(object, "created_at_before");
    page.createdBeforeOrEqual = optText(object, "created_at_before_or_equal");
    page.createdAfter = optText(object, "created_at_after");
    page.createdAfterOrEqual = optText(object, "created_at_after_or_equal");
    page.createdAround = optText(object, "created_at_around");
    return page;
}

void followMembers(ChatService &service, Connection *connection, const QString &cid) {
    if (connection)
        service.sockets().followPresence(connection, service.store().memberIds(cid));
}

// The state of one channel as the get-or-create and watch calls answer it.
Json channelQuery(Call &call, Api &api, const QString &type, const QString &id) {
    ChatService &service = api.service();
    const Json &body = call.body;
    const bool watch = optBool(body, "watch").value_or(false);
    const bool presence = optBool(body, "presence").value_or(false);
    Connection *connection = call.connection(service.sockets(), watch || presence);
    const Json data = optObject(body, "data");
    const QString cid = service.getOrCreate(call.user, type, id, data);
    const ChannelRow &channel = service.requireChannel(cid);
    StateOptions options;
    options.messages = messagePage(optObject(body, "messages"), 100);
    const Json members = optObject(body, "members");
    options.membersLimit = boundedInt(members, "limit", 100, 300, "members.limit");
    options.membersOffset = boundedInt(members, "offset", 0, 10000, "members.offset");
    options.watchersLimit = boundedInt(optObject(body, "watchers"), "limit", 10, 300, "watchers.limit");
    if (watch && connection)
        service.sockets().watch(connection, cid);
    if (presence)
        followMembers(service, connection, cid);
    return service.render().channelState(channel, call.user, options);
}

Json queryChannelsCall(Call &call, Api &api) {
    ChatService &service = api.service();
    const Json &body = call.body;
    const Json filter = optObject(body, "filter_conditions");
    const auto sort = parseSort(body.value("sort", Json()));
    const int limit = boundedInt(body, "limit", 10, 30, "limit");
    const int offset = boundedInt(body, "offset", 0, 1000, "offset");
    StateOptions options;
    options.messages.limit = boundedInt(body, "message_limit", 25, 300, "message_limit");
    options.membersLimit = boundedInt(body, "member_limit", 100, 100, "member_limit");
    const bool watch = optBool(body, "watch").value_or(false);
    const bool presence = optBool(body, "presence").value_or(false);
    Connection *connection = call.connection(service.sockets(), watch || presence);
    Json channels = Json::array();
    const Render::UserMemo memo(service.render());
    for (const ChannelRow *channel : queryChannels(service, call.user, filter.is_null() ? Json::object() : filter, sort, offset, limit)) {
        if (watch && connection)
            service.sockets().watch(connection, channel->cid);
        if (presence)
            followMembers(service, connection, channel->cid);
        channels.push_back(service.render().channelState(*channel, call.user, options));
    }
    return Json{{"channels", std::move(channels)}};
}

QList<QPair<QString, QString>> roleChanges(const Json &body) {
    QList<QPair<QString, QString>> roles;
    for (const QString &id : idList(optArray(body, "add_moderators"), "add_moderators"))
        roles.append({id, QStringLiteral("channel_moderator")});
    for (const QString &id : idList(optArray(body, "demote_moderators"), "demote_moderators"))
        roles.append({id, QStringLiteral("channel_member")});
    const Json assign = optArray(body, "assign_roles");
    if (assign.is_array())
        for (const Json &entry : assign) {
            const QString role = optText(entry, "channel_role");
            const QString id = optText(entry, "user_id");
            if (id.isEmpty() || role.isEmpty())
                throwInput(QStringLiteral("assign_roles entries need user_id and channel_role"));
            roles.append({id, role});
        }
    return roles;
}

Json membersOf(ChatService &service, const QString &cid) {
    Json members = Json::array();
    for (const MemberRow &m : service.store().members(cid))
        members.push_back(service.render().member(m));
    return members;
}

Json updateChannelCall(Call &call, Api &api) {
    ChatService &service = api.service();
    const QString cid = cidOf(call);
    service.requireChannel(cid);
    const Json &body = call.body;
    const Json message = optObject(body, "message");
    bool messageSent = false;
    if (body.contains("data")) {
        service.updateChannel(call.user, cid, optObject(body, "data"), {}, true, message);
        messageSent = true;
    }
    if (auto cooldown = optInt(body, "cooldown"))
        service.updateChannel(call.user, cid, Json{{"cooldown", *cooldown}}, {}, false);
    const Json add = optArray(body, "add_members");
    if (add.is_array() && !add.empty())
        service.addMembers(call.user, cid, add);
    const QStringList remove = idList(optArray(body, "remove_members"), "remove_members");
    if (!remove.isEmpty())
        service.removeMembers(call.user, cid, remove);
    const auto roles = roleChanges(body);
    if (!roles.isEmpty())
        service.setRoles(call.user, cid, roles);
    Json result{{"channel", service.render().channel(service.requireChannel(cid), call.user)},
                {"members", membersOf(service, cid)}};
    if (message.is_object() && !messageSent) {
        const MessageRow posted = service.sendMessage(call.user, cid, message, true);
        result["message"] = service.render().message(posted, call.user.id);
    }
    return result;
}

Json membersCall(Call &call, Api &api) {
    ChatService &service = api.service();
    const Json payload = call.payload();
    const QString type = optText(payload, "type");
    QString id = optText(payload, "id");
    if (type.isEmpty())
        throwInput(QStringLiteral("QueryMembers failed with error: \"type is required\""));
    ChatService::checkType(type);
    if (id.isEmpty()) {
        const QStringList members = idList(optArray(payload, "members"), "members");
        if (members.isEmpty())
            throwInput(QStringLiteral("QueryMembers failed with error: \"id or members is required\""));
        id = ChatService::distinctChannelId(members);
    }
    const QString cid = type + QLatin1Char(':') + id;
    const ChannelRow &channel = service.requireChannel(cid);
    service.requireReadable(call.user, channel);
    const Json filter = optObject(payload, "filter_conditions");
    validateFilter(filter);
    const auto sort = parseSort(payload.value("sort", Json()));
    const int limit = boundedInt(payload, "limit", 100, 300, "limit");
    const int offset = boundedInt(payload, "offset", 0, 10000, "offset");
    std::vector<const MemberRow *> rows;
    for (const MemberRow &m : service.store().members(cid))
        if (matchesFilter(filter, memberFields(service, m)))
            rows.push_back(&m);
    if (!sort.empty())
        std::stable_sort(rows.begin(), rows.end(), [&](const MemberRow *a, const MemberRow *b) {
            return compareBySort(sort, memberFields(service, *a), memberFields(service, *b)) < 0;
        });
    Json members = Json::array();
    for (int i = offset; i < int(rows.size()) && int(members.size()) < limit; ++i)
        members.push_back(service.render().member(*rows[size_t(i)]));
    return Json{{"members", members}};
}

Json unreadCall(Call &call, Api &api) {
    ChatService &service = api.service();
    Json channels = Json::array();
    QHash<QString, QPair<qint64, qint64>> byType;
    for (const QString &cid : service.store().channelsOf(call.user.id)) {
        const MemberRow *m = service.store().member(cid, call.user.id);
        const ChannelRow *c = service.store().channel(cid);
        if (!m || !c || m->unreadMessages == 0)
            continue;
        channels.push_back({{"channel_id", cid.toStdString()}, {"unread_count", m->unreadMessages},
                            {"last_read", m->lastRead.toStdString()}});
        auto &entry = byType[c->type];
        entry.first += 1;
        entry.second += m->unreadMessages;
    }
    Json types = Json::array();
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        types.push_back({{"channel_type", it.key().toStdString()}, {"channel_count", it->first}, {"unread_count", it->second}});
    const Render::Totals totals = service.render().totals(call.user.id);
    return Json{{"total_unread_count", totals.messages}, {"total_unread_threads_count", 0},
                {"total_unread_count_by_team", Json::object()}, {"channels", std::move(channels)},
                {"channel_type", std::move(types)}, {"threads", Json::array()}};
}

Json syncCall(Call &call, Api &api) {
    ChatService &service = api.service();
    const QStringList cids = textList(optArray(call.body, "channel_cids"), "channel_cids");
    const QString since = optText(call.body, "last_sync_at");
    if (!parseIsoTime(since).isValid())
        throwInput(QStringLiteral("Sync failed with error: \"last_sync_at must be an RFC 3339 time\""));
    QSet<QString> readable;
    Json inaccessible = Json::array();
    for (const QString &cid : cids) {
        const ChannelRow *c = service.store().channel(cid);
        if (c && canRead(service.store(), call.user, *c))
            readable.insert(cid);
        else
            inaccessible.push_back(cid.toStdString());
    }
    Json events = Json::array();
    for (const Json &event : service.fanout().eventsSince(readable, since))
        events.push_back(event);
    Json result{{"events", events}};
    if (!inaccessible.empty())
        result["inaccessible_cids"] = inaccessible;
    return result;
}

}  // namespace

void addChannelRoutes(Api &api) {
    ChatService &service = api.service();
    api.route("POST", QStringLiteral("/channels"), [&api](Call &call) { return queryChannelsCall(call, api); });
    api.route("POST", QStringLiteral("/channels/read"), [&service](Call &call) {
        service.markAllRead(call.user);
        return Json::object();
    });
    // Registered before the channel routes, which the same path would also match.
    api.route("POST", QStringLiteral("/channels/([^/]+)/query"), [&api](Call &call) {
        ChatService::checkType(call.capture(0));
        return channelQuery(call, api, call.capture(0), {});
    });
    api.route("POST", kChannel + QStringLiteral("/query"), [&api](Call &call) {
        ChatService::checkType(call.capture(0));
        return channelQuery(call, api, call.capture(0), call.capture(1));
    });
    api.route("POST", kChannel, [&api](Call &call) { return updateChannelCall(call, api); });
    api.route("PATCH", kChannel, [&service](Call &call) {
        const QString cid = cidOf(call);
        service.updateChannel(call.user, cid, optObject(call.body, "set"), textList(optArray(call.body, "unset"), "unset"), false);
        return Json{{"channel", service.render().channel(service.requireChannel(cid), call.user)},
                    {"members", membersOf(service, cid)}};
    });
    api.route("DELETE", kChannel, [&service](Call &call) {
        return Json{{"channel", service.deleteChannel(call.user, cidOf(call))}};
    });
    api.route("POST", kChannel + QStringLiteral("/truncate"), [&service](Call &call) {
        return Json{{"channel", service.truncateChannel(call.user, cidOf(call), call.body)}};
    });
    api.route("POST", kChannel + QStringLiteral("/hide"), [&service](Call &call) {
        service.setHidden(call.user, cidOf(call), true, optBool(call.body, "clear_history").value_or(false));
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/show"), [&service](Call &call) {
        service.setHidden(call.user, cidOf(call), false, false);
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/stop-watching"), [&service](Call &call) {
        const QString cid = cidOf(call);
        service.requireChannel(cid);
        if (Connection *c = call.connection(service.sockets(), true))
            service.sockets().stopWatching(c, cid);
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/read"), [&service](Call &call) {
        return Json{{"event", service.markRead(call.user, cidOf(call), optText(call.body, "message_id"),
                                               optText(call.body, "thread_id"))}};
    });
    api.route("POST", kChannel + QStringLiteral("/unread"), [&service](Call &call) {
        service.markUnread(call.user, cidOf(call), optText(call.body, "message_id"));
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/event"), [&service](Call &call) {
        const Json event = optObject(call.body, "event");
        if (event.is_null())
            throwInput(QStringLiteral("SendEvent failed with error: \"event is required\""));
        return Json{{"event", service.channelEvent(call.user, cidOf(call), event)}};
    });
    api.route("GET", kChannel + QStringLiteral("/pinned_messages"), [&service](Call &call) {
        const QString cid = cidOf(call);
        service.requireReadable(call.user, service.requireChannel(cid));
        const int limit = boundedInt(call.payload(), "limit", 25, 300, "limit");
        return Json{{"messages", service.render().messages(service.store().pinnedMessages(cid, limit), call.user.id)}};
    });
    api.route("GET", QStringLiteral("/members"), [&api](Call &call) { return membersCall(call, api); });
    api.route("GET", QStringLiteral("/unread"), [&api](Call &call) { return unreadCall(call, api); });
    api.route("POST", QStringLiteral("/sync"), [&api](Call &call) { return syncCall(call, api); });
}

}  // namespace dev::chat
