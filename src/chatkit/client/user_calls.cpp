/*
 * Builds the request for each user call, sends it through the context's API client and folds the
 * answer into the client's state: queried and updated users go to the users cache, and mute
 * changes and the user's own profile go to the current user. Calls that await an answer and then
 * touch the client hold a guarded pointer and return without touching it if the client was
 * destroyed meanwhile.
 */
#include "chatkit/client/user_calls.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/transport/api_client.h"

namespace chatkit {

QCoro::Task<QList<UserPtr>> UserCalls::queryUsers(Json filter, Json sort, QueryUsersOptions options) {
    // Runs before anything is built or sent.
    m_context.requireUser();
    ChatClient &client = m_context.client;
    Json payload = Json::object();
    // A filter that is not an object becomes {} and a sort that is not an array becomes [], so a
    // null argument still gives a valid payload.
    payload["filter_conditions"] = filter.is_object() ? filter : Json::object();
    payload["sort"] = sort.is_array() ? sort : Json::array();
    // Presence is asked for only while connected, even when the options want it.
    payload["presence"] = options.presence && client.isConnected();
    if (options.limit)
        payload["limit"] = *options.limit;
    if (options.offset)
        payload["offset"] = *options.offset;
    QPointer<ChatClient> self(&client);
    // The whole payload travels as one JSON-encoded query value named payload on a GET.
    const QueryItems query{{QStringLiteral("payload"), ApiClient::jsonQueryValue(payload)}};
    const QByteArray body = co_await m_context.api.get(QStringLiteral("/users"), query);
    if (!self)
        co_return {};
    QList<UserPtr> users = m_context.decoder.users(body);
    client.state()->updateUsers(users);
    co_return users;
}

QCoro::Task<> UserCalls::ban(QString userId, BanOptions options, bool shadow) {
    Json body = Json::object();
    body["target_user_id"] = userId.toStdString();
    // Optional fields are left out when unset: shadow only when true, reason only when non-empty,
    // timeout only when given.
    if (shadow)
        body["shadow"] = true;
    if (!options.reason.isEmpty())
        body["reason"] = options.reason.toStdString();
    if (options.timeoutMinutes)
        body["timeout"] = *options.timeoutMinutes;
    co_await m_context.api.post(QStringLiteral("/moderation/ban"), body);
}

QCoro::Task<> UserCalls::unban(QString userId, bool shadow) {
    QueryItems query{{QStringLiteral("target_user_id"), userId}};
    if (shadow)
        query.append({QStringLiteral("shadow"), QStringLiteral("true")});
    co_await m_context.api.del(QStringLiteral("/moderation/ban"), query);
}

QCoro::Task<> UserCalls::mute(QString userId) {
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    const Json requestBody = {{"target_id", userId.toStdString()}};
    const QByteArray body = co_await m_context.api.post(QStringLiteral("/moderation/mute"), requestBody);
    if (!self)
        co_return;
    // Only the mutes are taken from the answer's own_user; the rest of the current user stays as
    // it was, and nothing changes when either is missing.
    if (auto own = m_context.decoder.ownUser(body, "own_user"); own && client.currentUser()) {
        OwnUser me = *client.currentUser();
        me.mutes = own->mutes;
        client.state()->setCurrentUser(std::move(me));
    }
}

QCoro::Task<> UserCalls::unmute(QString userId) {
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    const Json requestBody = {{"target_id", userId.toStdString()}};
    co_await m_context.api.post(QStringLiteral("/moderation/unmute"), requestBody);
    if (!self || !client.currentUser())
        co_return;
    OwnUser me = *client.currentUser();
    // The unmute answer is not read: every local mute with this target is dropped.
    me.mutes.removeIf([&](const UserMute &m) { return m.targetId == userId; });
    client.state()->setCurrentUser(std::move(me));
}

QCoro::Task<UserPtr> UserCalls::partialUpdate(QString userId, Json set, QStringList unset) {
    Json entry = Json::object();
    entry["id"] = userId.toStdString();
    // An empty or non-object set and an empty unset list are left out of the entry.
    if (set.is_object() && !set.empty())
        entry["set"] = set;
    if (!unset.isEmpty()) {
        Json keys = Json::array();
        for (const QString &k : unset)
            keys.push_back(k.toStdString());
        entry["unset"] = keys;
    }
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    const Json requestBody = {{"users", Json::array({entry})}};
    const QByteArray body = co_await m_context.api.patch(QStringLiteral("/users"), requestBody);
    if (!self)
        co_return UserPtr();
    const QList<UserPtr> users = m_context.decoder.users(body);
    UserPtr updated;
    for (const UserPtr &u : users) {
        client.state()->updateUser(u);
        if (u->id == userId)
            updated = u;
    }
    if (updated && updated->id == client.currentUserId()) {
        OwnUser me = *client.currentUser();
        // Copies the User part of the answer into the current user, keeping the fields only an
        // OwnUser has, such as its mutes.
        static_cast<User &>(me) = *updated;
        client.state()->setCurrentUser(std::move(me));
    }
    // Null when the answer did not include userId.
    co_return updated;
}

QCoro::Task<> UserCalls::addDevice(QString id, QString pushProvider) {
    const Json requestBody = {{"id", id.toStdString()}, {"push_provider", pushProvider.toStdString()}};
    co_await m_context.api.post(QStringLiteral("/devices"), requestBody);
}

QCoro::Task<> UserCalls::removeDevice(QString id) {
    const QueryItems query{{QStringLiteral("id"), id}};
    co_await m_context.api.del(QStringLiteral("/devices"), query);
}

}  // namespace chatkit
