// Channel endpoints: query channels, get-or-create and watch, updates, members, reads,
// events, unread counts and sync.

#include "chat_error.h"
#include "chat_input.h"
#include "chat_filter.h"
#include "chat_routes.h"
#include "util.h"

namespace dev::chat {

namespace {

// Maps the channel REST calls onto the service's channel, member and message operations. Each
// handler reads its body with the optional and bounded readers, checks the channel type taken from
// the path, calls the service and wraps the answer under the key the SDKs read ("channels",
// "channel", "event", "members", "messages"). Get-or-create, watch and query-channels share
// StateOptions built from the caller's paging limits. The caller's connection is attached only
// when watch or presence asks for it. kChannel captures the type and the id as two segments, which
// cidOf joins into "type:id".
const QString kChannel = QStringLiteral("/channels/([^/]+)/([^/]+)");

// The limit defaults to the caller's fallback and is capped at 300. Every cursor field is copied
// as text with no check here and without reconciling one cursor with another.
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

// The state of one channel as the get-or-create and watch calls answer it.
Json channelQuery(Call &call, Api &api, const QString &type, const QString &id) {
    ChatService &service = api.service();
    const Json &body = call.body;
    const bool watch = optBool(body, "watch").value_or(false);
    const bool presence = optBool(body, "presence").value_or(false);
    // The connection is looked up only when watch or presence is asked for. It is then passed as
    // the watch and/or presence target, and nullptr otherwise, so a plain get-or-create subscribes
    // nothing.
    Connection *connection = call.connection(service, watch || presence);
    const Json data = optObject(body, "data");
    // The state below reads the cid that getOrCreate returns rather than type:id. This also covers
    // the empty id that the type-only query route passes.
    const QString cid = service.channels().getOrCreate(call.user, type, id, data);
    StateOptions options;
    options.messages = messagePage(optObject(body, "messages"), 100);
    const Json members = optObject(body, "members");
    // Member paging defaults to 100 from offset 0, capped at 300 and 10000. Watchers default to
    // 10, capped at 300.
    options.membersLimit = boundedInt(members, "limit", 100, 300, "members.limit");
    options.membersOffset = boundedInt(members, "offset", 0, 10000, "members.offset");
    options.watchersLimit = boundedInt(optObject(body, "watchers"), "limit", 10, 300, "watchers.limit");
    return service.channels().state(call.user, cid, options, watch ? connection : nullptr,
                                    presence ? connection : nullptr);
}

Json queryChannelsCall(Call &call, Api &api) {
    ChatService &service = api.service();
    const Json &body = call.body;
    const Json filter = optObject(body, "filter_conditions");
    const auto sort = parseSort(body.value("sort", Json()));
    // At most 30 channels per page and offsets up to 1000. member_limit defaults to its own cap of
    // 100, so a caller can lower it but not raise it.
    const int limit = boundedInt(body, "limit", 10, 30, "limit");
    const int offset = boundedInt(body, "offset", 0, 1000, "offset");
    StateOptions options;
    options.messages.limit = boundedInt(body, "message_limit", 25, 300, "message_limit");
    options.membersLimit = boundedInt(body, "member_limit", 100, 100, "member_limit");
    const bool watch = optBool(body, "watch").value_or(false);
    const bool presence = optBool(body, "presence").value_or(false);
    Connection *connection = call.connection(service, watch || presence);
    // A missing filter_conditions is passed on as an empty object, not null.
    return Json{{"channels", service.channels().queryPage(call.user, filter.is_null() ? Json::object() : filter, sort,
                                                          offset, limit, options, watch ? connection : nullptr,
                                                          presence ? connection : nullptr)}};
}

// Changes are listed in this order: add_moderators, then demote_moderators, then assign_roles. A
// user named in several lists appears once per list, in that order.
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
            // One incomplete assign_roles entry fails the whole call. Because updateChannelCall
            // reads the roles after its data, cooldown and member steps, that failure comes after
            // those steps have run.
            if (id.isEmpty() || role.isEmpty())
                throwInput(QStringLiteral("assign_roles entries need user_id and channel_role"));
            roles.append({id, role});
        }
    return roles;
}

Json updateChannelCall(Call &call, Api &api) {
    ChannelOps &channels = api.service().channels();
    MemberOps &members = api.service().members();
    MessageOps &messages = api.service().messages();
    const QString cid = cidOf(call);
    // A missing channel fails here, before any change is made.
    channels.requireChannel(cid);
    const Json &body = call.body;
    const Json message = optObject(body, "message");
    bool messageSent = false;
    // When "data" is present, the message travels with that update and messageSent stops a second
    // send further down. For example, {"add_members": ["a"], "message": {...}} with no data sends
    // the message separately after the member changes and returns it under "message".
    if (body.contains("data")) {
        channels.updateChannel(call.user, cid, optObject(body, "data"), {}, true, message);
        messageSent = true;
    }
    // The cooldown is applied as its own update, with the flag set to false and no message.
    if (auto cooldown = optInt(body, "cooldown"))
        channels.updateChannel(call.user, cid, Json{{"cooldown", *cooldown}}, {}, false);
    const Json add = optArray(body, "add_members");
    // The add_members entries are handed on as raw JSON; an empty array is skipped.
    if (add.is_array() && !add.empty())
        members.addMembers(call.user, cid, add);
    const QStringList remove = idList(optArray(body, "remove_members"), "remove_members");
    if (!remove.isEmpty())
        members.removeMembers(call.user, cid, remove);
    const auto roles = roleChanges(body);
    if (!roles.isEmpty())
        members.setRoles(call.user, cid, roles);
    // The answer is read after every change, so it shows the new members and roles.
    Json result = channels.withMembers(call.user, cid);
    if (message.is_object() && !messageSent)
        result["message"] = messages.view(messages.sendMessage(call.user, cid, message, true), call.user);
    return result;
}

Json membersCall(Call &call, Api &api) {
    const Json payload = call.payload();
    const QString type = optText(payload, "type");
    QString id = optText(payload, "id");
    if (type.isEmpty())
        throwInput(QStringLiteral("QueryMembers failed with error: \"type is required\""));
    ChannelOps::checkType(type);
    // With no id, the channel is the distinct channel of the listed members. For example, {"type":
    // "messaging", "members": ["a", "b"]} queries the channel that distinctChannelId derives from
    // those two ids.
    if (id.isEmpty()) {
        const QStringList members = idList(optArray(payload, "members"), "members");
        if (members.isEmpty())
            throwInput(QStringLiteral("QueryMembers failed with error: \"id or members is required\""));
        id = ChannelOps::distinctChannelId(members);
    }
    return Json{{"members", api.service().members().queryPage(call.user, type + QLatin1Char(':') + id, payload)}};
}

Json syncCall(Call &call, Api &api) {
    const QStringList cids = textList(optArray(call.body, "channel_cids"), "channel_cids");
    const QString since = optText(call.body, "last_sync_at");
    // An absent last_sync_at reads as empty text, which does not parse, so it fails here like a
    // malformed time.
    if (!parseIsoTime(since).isValid())
        throwInput(QStringLiteral("Sync failed with error: \"last_sync_at must be an RFC 3339 time\""));
    return api.service().channels().sync(call.user, cids, since);
}

}  // namespace

void addChannelRoutes(Api &api) {
    ChannelOps &channels = api.service().channels();
    api.route("POST", QStringLiteral("/channels"), [&api](Call &call) { return queryChannelsCall(call, api); });
    // Marks every channel of the caller read and answers an empty object.
    api.route("POST", QStringLiteral("/channels/read"), [&channels](Call &call) {
        channels.markAllRead(call.user);
        return Json::object();
    });
    // Registered before the channel routes, which the same path would also match.
    api.route("POST", QStringLiteral("/channels/([^/]+)/query"), [&api](Call &call) {
        // The type is checked here because channelQuery takes the raw capture and does not run
        // cidOf.
        ChannelOps::checkType(call.capture(0));
        return channelQuery(call, api, call.capture(0), {});
    });
    api.route("POST", kChannel + QStringLiteral("/query"), [&api](Call &call) {
        ChannelOps::checkType(call.capture(0));
        return channelQuery(call, api, call.capture(0), call.capture(1));
    });
    api.route("POST", kChannel, [&api](Call &call) { return updateChannelCall(call, api); });
    // PATCH applies "set" and removes the "unset" keys in one update, never with a message. It
    // answers the channel with its members.
    api.route("PATCH", kChannel, [&channels](Call &call) {
        const QString cid = cidOf(call);
        channels.updateChannel(call.user, cid, optObject(call.body, "set"), textList(optArray(call.body, "unset"), "unset"), false);
        return channels.withMembers(call.user, cid);
    });
    api.route("DELETE", kChannel, [&channels](Call &call) {
        return Json{{"channel", channels.deleteChannel(call.user, cidOf(call))}};
    });
    api.route("POST", kChannel + QStringLiteral("/truncate"), [&channels](Call &call) {
        return Json{{"channel", channels.truncateChannel(call.user, cidOf(call), call.body)}};
    });
    api.route("POST", kChannel + QStringLiteral("/hide"), [&channels](Call &call) {
        // clear_history is honoured only on hide; show always passes false.
        channels.setHidden(call.user, cidOf(call), true, optBool(call.body, "clear_history").value_or(false));
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/show"), [&channels](Call &call) {
        channels.setHidden(call.user, cidOf(call), false, false);
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/stop-watching"), [&api, &channels](Call &call) {
        const QString cid = cidOf(call);
        channels.requireChannel(cid);
        // Without a live connection the call still succeeds and changes nothing. The channel is
        // checked first, so a missing channel fails either way.
        if (Connection *c = call.connection(api.service(), true))
            channels.stopWatching(c, cid);
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/read"), [&channels](Call &call) {
        // message_id and thread_id are optional and pass through as empty text when absent.
        return Json{{"event", channels.markRead(call.user, cidOf(call), optText(call.body, "message_id"),
                                               optText(call.body, "thread_id"))}};
    });
    api.route("POST", kChannel + QStringLiteral("/unread"), [&channels](Call &call) {
        channels.markUnread(call.user, cidOf(call), optText(call.body, "message_id"));
        return Json::object();
    });
    api.route("POST", kChannel + QStringLiteral("/event"), [&channels](Call &call) {
        const Json event = optObject(call.body, "event");
        // A missing or non-object event is rejected before the cid is built.
        if (event.is_null())
            throwInput(QStringLiteral("SendEvent failed with error: \"event is required\""));
        return Json{{"event", channels.channelEvent(call.user, cidOf(call), event)}};
    });
    api.route("GET", kChannel + QStringLiteral("/pinned_messages"), [&channels](Call &call) {
        return Json{{"messages", channels.pinnedMessages(call.user, cidOf(call), call.payload())}};
    });
    api.route("GET", QStringLiteral("/members"), [&api](Call &call) { return membersCall(call, api); });
    // The unread counts come back as the service returns them, with no wrapping key.
    api.route("GET", QStringLiteral("/unread"), [&channels](Call &call) { return channels.unreadCounts(call.user); });
    api.route("POST", QStringLiteral("/sync"), [&api](Call &call) { return syncCall(call, api); });
}

}  // namespace dev::chat
