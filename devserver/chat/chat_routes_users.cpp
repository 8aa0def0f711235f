// User endpoints (query users, partial update, devices) and moderation (bans, mutes).

#include "chat_error.h"
#include "chat_input.h"
#include "chat_filter.h"
#include "chat_routes.h"

namespace dev::chat {

namespace {

// "type" + "id", or "channel_cid"; empty for an app-wide action.
QString banChannel(const QString &type, const QString &id, const QString &cid) {
    // channel_cid wins whenever it is given. Otherwise type "messaging" with id "x" gives
    // "messaging:x", neither gives the empty app-wide scope, and only one of the two is an error.
    if (!cid.isEmpty())
        return cid;
    if (type.isEmpty() != id.isEmpty())
        throwInput(QStringLiteral("a channel ban needs both type and id"));
    return type.isEmpty() ? QString() : type + QLatin1Char(':') + id;
}

// One id or a list: "channel_cid"/"channel_cids", "target_id"/"target_ids".
QStringList oneOrMany(const Json &body, const char *one, const char *many) {
    // The list comes first, and the single id is put in front of it only when it is new. So "c"
    // with ["b"] gives ["c","b"], while "a" with ["b","a"] stays ["b","a"]. Repeats inside the
    // list are kept.
    QStringList out = textList(optArray(body, many), many);
    const QString single = optText(body, one);
    if (!single.isEmpty() && !out.contains(single))
        out.prepend(single);
    return out;
}

Json queryUsersCall(Call &call, ChatService &service) {
    // A GET carries its arguments through call.payload(). limit takes 30 when absent with 100 as
    // its bound, and offset takes 0 with 1000 as its bound.
    const Json payload = call.payload();
    const Json filter = optObject(payload, "filter_conditions");
    const auto sort = parseSort(payload.value("sort", Json()));
    const int limit = boundedInt(payload, "limit", 30, 100, "limit");
    const int offset = boundedInt(payload, "offset", 0, 1000, "offset");
    const bool presence = optBool(payload, "presence").value_or(false);
    // The connection is always fetched with the presence flag. queryPage receives it only when
    // presence was asked for, and null otherwise.
    Connection *connection = call.connection(service, presence);
    // A missing filter is queried as an empty object.
    return Json{{"users", service.users().queryPage(call.user, filter.is_null() ? Json::object() : filter, sort, offset,
                                                    limit, presence ? connection : nullptr)}};
}

Json partialUpdateUsersCall(Call &call, UserOps &users) {
    const Json list = optArray(call.body, "users");
    // A missing or empty "users" array is refused before updateOwn runs.
    if (list.is_null() || list.empty())
        throwInput(QStringLiteral("UpdateUsersPartial failed with error: \"users is a required field\""));
    // membership_deletion_task_id is always sent as an empty string.
    return Json{{"users", users.updateOwn(call.user, list)}, {"membership_deletion_task_id", ""}};
}

}  // namespace

void addUserRoutes(Api &api) {
    ChatService &service = api.service();
    UserOps &users = service.users();
    api.route("GET", QStringLiteral("/users"), [&service](Call &call) { return queryUsersCall(call, service); });
    api.route("PATCH", QStringLiteral("/users"), [&users](Call &call) { return partialUpdateUsersCall(call, users); });
    api.route("GET", QStringLiteral("/devices"), [&users](Call &call) { return Json{{"devices", users.devices(call.user)}}; });
    api.route("POST", QStringLiteral("/devices"), [&users](Call &call) {
        const QString id = optText(call.body, "id");
        const QString provider = optText(call.body, "push_provider");
        if (id.isEmpty() || provider.isEmpty())
            throwInput(QStringLiteral("AddDevice failed with error: \"id and push_provider are required\""));
        // The provider list is built once. Names are compared exactly, so case matters.
        static const QStringList providers = {QStringLiteral("firebase"), QStringLiteral("apn"), QStringLiteral("huawei"),
                                              QStringLiteral("xiaomi")};
        if (!providers.contains(provider))
            throwInput(QStringLiteral("AddDevice failed with error: \"push_provider %1 is not supported\"").arg(provider));
        // push_provider_name is optional and passed as empty when absent.
        users.addDevice(call.user, id, provider, optText(call.body, "push_provider_name"));
        return Json::object();
    });
    api.route("DELETE", QStringLiteral("/devices"), [&users](Call &call) {
        const QString id = call.query("id");
        if (id.isEmpty())
            throwInput(QStringLiteral("DeleteDevice failed with error: \"id is required\""));
        users.removeDevice(call.user, id);
        return Json::object();
    });
}

void addModerationRoutes(Api &api) {
    ModerationOps &moderation = api.service().moderation();
    api.route("POST", QStringLiteral("/moderation/ban"), [&moderation](Call &call) {
        const Json &b = call.body;
        const QString target = optText(b, "target_user_id");
        if (target.isEmpty())
            throwInput(QStringLiteral("BanUser failed with error: \"target_user_id is required\""));
        // The channel scope comes from the body's type and id or channel_cid through banChannel.
        // shadow defaults to false, and timeout is passed as optInt reads it.
        moderation.ban(call.user, target, banChannel(optText(b, "type"), optText(b, "id"), optText(b, "channel_cid")),
                    optBool(b, "shadow").value_or(false), optInt(b, "timeout"), optText(b, "reason"));
        return Json::object();
    });
    api.route("DELETE", QStringLiteral("/moderation/ban"), [&moderation](Call &call) {
        const QString target = call.query("target_user_id");
        if (target.isEmpty())
            throwInput(QStringLiteral("UnbanUser failed with error: \"target_user_id is required\""));
        // An unban reads the same scope fields from the query string, and shadow as a query flag.
        moderation.unban(call.user, target, banChannel(call.query("type"), call.query("id"), call.query("channel_cid")),
                      call.queryFlag("shadow"));
        return Json::object();
    });
    api.route("POST", QStringLiteral("/moderation/mute/channel"), [&moderation](Call &call) {
        // Muting returns what muteChannels gives, while unmuting returns an empty object. The user
        // mutes below follow the same pattern.
        return moderation.muteChannels(call.user, oneOrMany(call.body, "channel_cid", "channel_cids"),
                                    optInt(call.body, "expiration"));
    });
    api.route("POST", QStringLiteral("/moderation/unmute/channel"), [&moderation](Call &call) {
        moderation.unmuteChannels(call.user, oneOrMany(call.body, "channel_cid", "channel_cids"));
        return Json::object();
    });
    api.route("POST", QStringLiteral("/moderation/mute"), [&moderation](Call &call) {
        return moderation.muteUsers(call.user, oneOrMany(call.body, "target_id", "target_ids"), optInt(call.body, "timeout"));
    });
    api.route("POST", QStringLiteral("/moderation/unmute"), [&moderation](Call &call) {
        moderation.unmuteUsers(call.user, oneOrMany(call.body, "target_id", "target_ids"));
        return Json::object();
    });
}

}  // namespace dev::chat
