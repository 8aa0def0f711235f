// User endpoints (query users, partial update, devices) and moderation (bans, mutes).

#include "chat_error.h"
#include "chat_input.h"
#include "chat_queries.h"
#include "chat_routes.h"
#include "util.h"

namespace dev::chat {

namespace {

// "type" + "id", or "channel_cid"; empty for an app-wide action.
QString banChannel(const QString &type, const QString &id, const QString &cid) {
    if (!cid.isEmpty())
        return cid;
    if (type.isEmpty() != id.isEmpty())
        throwInput(QStringLiteral("a channel ban needs both type and id"));
    return type.isEmpty() ? QString() : type + QLatin1Char(':') + id;
}

// One id or a list: "channel_cid"/"channel_cids", "target_id"/"target_ids".
QStringList oneOrMany(const Json &body, const char *one, const char *many) {
    QStringList out = textList(optArray(body, many), many);
    const QString single = optText(body, one);
    if (!single.isEmpty() && !out.contains(single))
        out.prepend(single);
    return out;
}

Json queryUsersCall(Call &call, ChatService &service) {
    const Json payload = call.payload();
    const Json filter = optObject(payload, "filter_conditions");
    const auto sort = parseSort(payload.value("sort", Json()));
    const int limit = boundedInt(payload, "limit", 30, 100, "limit");
    const int offset = boundedInt(payload, "offset", 0, 1000, "offset");
    const bool presence = optBool(payload, "presence").value_or(false);
    Connection *connection = call.connection(service.sockets(), presence);
    Json users = Json::array();
    QStringList ids;
    for (const UserRow *u : queryUsers(service, filter.is_null() ? Json::object() : filter, sort, offset, limit)) {
        users.push_back(service.render().fullUser(*u, u->id == call.user.id));
        ids << u->id;
    }
    if (presence && connection)
        service.sockets().followPresence(connection, ids);
    return Json{{"users", std::move(users)}};
}

Json partialUpdateUsersCall(Call &call, ChatService &service) {
    const Json list = optArray(call.body, "users");
    if (list.is_null() || list.empty())
        throwInput(QStringLiteral("UpdateUsersPartial failed with error: \"users is a required field\""));
    Json result = Json::object();
    for (const Json &entry : list) {
        const QString id = optText(entry, "id");
        if (id.isEmpty())
            throwInput(QStringLiteral("UpdateUsersPartial failed with error: \"users[].id is required\""));
        if (id != call.user.id)
            throwNotAllowed(QStringLiteral("UpdateUsersPartial failed with error: \"a user may only update itself\""));
        UserRow user = service.requireUser(id);
        service.applyCustom(user, optObject(entry, "set"), textList(optArray(entry, "unset"), "unset"));
        user.updatedAt = isoNow();
        service.saveAndAnnounce(user);
        result[id.toStdString()] = service.render().fullUser(user, true);
    }
    return Json{{"users", result}, {"membership_deletion_task_id", ""}};
}

}  // namespace

void addUserRoutes(Api &api) {
    ChatService &service = api.service();
    api.route("GET", QStringLiteral("/users"), [&service](Call &call) { return queryUsersCall(call, service); });
    api.route("PATCH", QStringLiteral("/users"), [&service](Call &call) { return partialUpdateUsersCall(call, service); });
    api.route("GET", QStringLiteral("/devices"), [&service](Call &call) {
        return Json{{"devices", service.render().ownUser(call.user)["devices"]}};
    });
    api.route("POST", QStringLiteral("/devices"), [&service](Call &call) {
        const QString id = optText(call.body, "id");
        const QString provider = optText(call.body, "push_provider");
        if (id.isEmpty() || provider.isEmpty())
            throwInput(QStringLiteral("AddDevice failed with error: \"id and push_provider are required\""));
        static const QStringList providers = {QStringLiteral("firebase"), QStringLiteral("apn"), QStringLiteral("huawei"),
                                              QStringLiteral("xiaomi")};
        if (!providers.contains(provider))
            throwInput(QStringLiteral("AddDevice failed with error: \"push_provider %1 is not supported\"").arg(provider));
        if (auto existing = service.store().device(id); existing && existing->userId != call.user.id)
            throwNotAllowed(QStringLiteral("AddDevice failed with error: \"device belongs to another user\""));
        service.store().saveDevice({id, call.user.id, provider, optText(call.body, "push_provider_name"), isoNow()});
        return Json::object();
    });
    api.route("DELETE", QStringLiteral("/devices"), [&service](Call &call) {
        const QString id = call.query("id");
        if (id.isEmpty())
            throwInput(QStringLiteral("DeleteDevice failed with error: \"id is required\""));
        // Removing a device that is already gone succeeds: sign-out must not fail on it.
        if (auto existing = service.store().device(id)) {
            if (existing->userId != call.user.id)
                throwNotAllowed(QStringLiteral("DeleteDevice failed with error: \"device belongs to another user\""));
            service.store().removeDevice(id);
        }
        return Json::object();
    });
}

void addModerationRoutes(Api &api) {
    ChatService &service = api.service();
    api.route("POST", QStringLiteral("/moderation/ban"), [&service](Call &call) {
        const Json &b = call.body;
        const QString target = optText(b, "target_user_id");
        if (target.isEmpty())
            throwInput(QStringLiteral("BanUser failed with error: \"target_user_id is required\""));
        service.ban(call.user, target, banChannel(optText(b, "type"), optText(b, "id"), optText(b, "channel_cid")),
                    optBool(b, "shadow").value_or(false), optInt(b, "timeout"), optText(b, "reason"));
        return Json::object();
    });
    api.route("DELETE", QStringLiteral("/moderation/ban"), [&service](Call &call) {
        const QString target = call.query("target_user_id");
        if (target.isEmpty())
            throwInput(QStringLiteral("UnbanUser failed with error: \"target_user_id is required\""));
        service.unban(call.user, target, banChannel(call.query("type"), call.query("id"), call.query("channel_cid")),
                      call.queryFlag("shadow"));
        return Json::object();
    });
    api.route("POST", QStringLiteral("/moderation/mute/channel"), [&service](Call &call) {
        return service.muteChannels(call.user, oneOrMany(call.body, "channel_cid", "channel_cids"),
                                    optInt(call.body, "expiration"));
    });
    api.route("POST", QStringLiteral("/moderation/unmute/channel"), [&service](Call &call) {
        service.unmuteChannels(call.user, oneOrMany(call.body, "channel_cid", "channel_cids"));
        return Json::object();
    });
    api.route("POST", QStringLiteral("/moderation/mute"), [&service](Call &call) {
        return service.muteUsers(call.user, oneOrMany(call.body, "target_id", "target_ids"), optInt(call.body, "timeout"));
    });
    api.route("POST", QStringLiteral("/moderation/unmute"), [&service](Call &call) {
        service.unmuteUsers(call.user, oneOrMany(call.body, "target_id", "target_ids"));
        return Json::object();
    });
}

}  // namespace dev::chat
