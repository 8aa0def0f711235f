// The client's REST calls that are not about one channel.

#include "chatkit/client/chat_client.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/offline/offline_writer.h"
#include "chatkit/offline/persistence_client.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/wire/decoder.h"

namespace chatkit {

namespace {
// Guard used by queryUsers, queryChannels, search and getMessage: with no current user it throws a
// Client-kind ChatError before any request is sent.
void requireUser(const ChatClient &client) {
    if (!client.currentUser())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no user is connected"));
}
}  // namespace

// The whole request travels as JSON in one "payload" query item of a GET. A filter that is not an
// object becomes {}, and a sort that is not an array becomes []. Presence is sent as true only
// when the options ask for it and the client is connected.
QCoro::Task<QList<UserPtr>> ChatClient::queryUsers(Json filter, Json sort, QueryUsersOptions options) {
    requireUser(*this);
    Json payload = Json::object();
    payload["filter_conditions"] = filter.is_object() ? filter : Json::object();
    payload["sort"] = sort.is_array() ? sort : Json::array();
    payload["presence"] = options.presence && isConnected();
    if (options.limit)
        payload["limit"] = *options.limit;
    if (options.offset)
        payload["offset"] = *options.offset;
    // The client may be destroyed while the request is in flight; after the await the guard
    // returns an empty list instead of touching its members.
    QPointer<ChatClient> self(this);
    const QueryItems query{{QStringLiteral("payload"), ApiClient::jsonQueryValue(payload)}};
    const QByteArray body = co_await m_api->get(QStringLiteral("/users"), query);
    if (!self)
        co_return {};
    QList<UserPtr> users = m_decoder->users(body);
    // The decoded users go into the users cache before they are returned, so user(id) finds them
    // afterwards.
    m_state->updateUsers(users);
    co_return users;
}

QCoro::Task<QList<Channel *>> ChatClient::queryChannels(Json filter, Json sort, QueryChannelsOptions options) {
    requireUser(*this);
    // Watching needs a live connection, and presence needs watching. For example, watch and
    // presence both asked while disconnected send watch false and presence false.
    const bool watch = options.watch && isConnected();
    Json payload = Json::object();
    payload["filter_conditions"] = filter.is_object() ? filter : Json::object();
    payload["sort"] = sort.is_array() ? sort : Json::array();
    payload["state"] = options.state;
    payload["watch"] = watch;
    payload["presence"] = options.presence && watch;
    if (options.limit)
        payload["limit"] = *options.limit;
    payload["offset"] = options.offset;
    if (options.messageLimit)
        payload["message_limit"] = *options.messageLimit;
    if (options.memberLimit)
        payload["member_limit"] = *options.memberLimit;
    QPointer<ChatClient> self(this);
    const QByteArray body = co_await m_api->post(QStringLiteral("/channels"), payload);
    if (!self)
        co_return {};
    const QList<ChannelStateData> states = m_decoder->channelStates(body);
    QList<Channel *> channels;
    QStringList cids;
    channels.reserve(states.size());
    for (const ChannelStateData &data : states) {
        // Each state is applied before its handle is fetched, so every returned handle already
        // holds the loaded state.
        applyChannelState(data, watch);
        channels.append(channel(data.channel.type, data.channel.id));
        cids.append(data.channel.cid);
    }
    // Only results that carry state are written to the offline store. They are recorded under the
    // same query key that queryChannelsOffline reads, with a flag that is true only for the first
    // page (offset 0).
    if (m_offlineWriter && options.state) {
        m_offlineWriter->channelStates(states);
        m_offlineWriter->queryResult(queryKey(filter, sort), cids, options.offset == 0);
    }
    co_return channels;
}

// Never throws. It returns an empty list when there is no store, when the store is not connected,
// or when reading fails, which is only logged. Unset limits default to 30 channels and 25
// messages.
QCoro::Task<QList<Channel *>> ChatClient::queryChannelsOffline(Json filter, Json sort, QueryChannelsOptions options) {
    if (!m_persistence || !m_persistence->isConnected())
        co_return {};
    QPointer<ChatClient> self(this);
    QList<ChannelStateData> states;
    try {
        states = co_await m_persistence->channelStates(queryKey(filter, sort), options.limit.value_or(30),
                                                        options.offset, options.messageLimit.value_or(25));
    } catch (const std::exception &e) {
        qCWarning(m_log) << "reading the offline store failed:" << e.what();
        co_return {};
    }
    if (!self)
        co_return {};
    QList<Channel *> channels;
    for (const ChannelStateData &data : states) {
        // What the network already gave wins over the stored copy.
        ChannelState *known = m_states.value(data.channel.cid);
        // A stored copy is applied only for channels the client does not hold yet; a held
        // channel's handle is still returned.
        if (!known)
            applyChannelState(data, false);
        channels.append(channel(data.channel.type, data.channel.id));
    }
    co_return channels;
}

QCoro::Task<SearchPage> ChatClient::search(Json channelFilter, QString query, Json messageFilter,
                                           SearchOptions options) {
    requireUser(*this);
    Json payload = Json::object();
    payload["filter_conditions"] = channelFilter.is_object() ? channelFilter : Json::object();
    if (options.limit)
        payload["limit"] = *options.limit;
    // A `next` cursor replaces the offset. For example, offset 20 with next "abc" sends only next.
    if (options.offset && options.next.isEmpty())
        payload["offset"] = *options.offset;
    if (options.sort.is_array() && !options.sort.empty())
        payload["sort"] = options.sort;
    if (!options.next.isEmpty())
        payload["next"] = options.next.toStdString();
    // A non-empty message filter wins; otherwise the text query is sent, even when it is empty.
    if (messageFilter.is_object() && !messageFilter.empty())
        payload["message_filter_conditions"] = messageFilter;
    else
        payload["query"] = query.toStdString();
    QPointer<ChatClient> self(this);
    const QueryItems items{{QStringLiteral("payload"), ApiClient::jsonQueryValue(payload)}};
    const QByteArray body = co_await m_api->get(QStringLiteral("/search"), items);
    if (!self)
        co_return {};
    co_return m_decoder->search(body);
}

QCoro::Task<Message> ChatClient::getMessage(QString messageId) {
    requireUser(*this);
    // Percent-encoding keeps the id inside one path segment, so a "/" in the id cannot change the
    // route. The reply is decoded together with its channel, but only the message is returned.
    const QByteArray body = co_await m_api->get(QStringLiteral("/messages/") + QUrl::toPercentEncoding(messageId));
    co_return m_decoder->messageWithChannel(body).message;
}

// Sends reason only when non-empty and timeout (in minutes) only when set.
QCoro::Task<> ChatClient::banUser(QString userId, BanOptions options) {
    Json body = Json::object();
    body["target_user_id"] = userId.toStdString();
    if (!options.reason.isEmpty())
        body["reason"] = options.reason.toStdString();
    if (options.timeoutMinutes)
        body["timeout"] = *options.timeoutMinutes;
    co_await m_api->post(QStringLiteral("/moderation/ban"), body);
}

// The same endpoint and body as banUser, with "shadow": true added.
QCoro::Task<> ChatClient::shadowBan(QString userId, BanOptions options) {
    Json body = Json::object();
    body["target_user_id"] = userId.toStdString();
    body["shadow"] = true;
    if (!options.reason.isEmpty())
        body["reason"] = options.reason.toStdString();
    if (options.timeoutMinutes)
        body["timeout"] = *options.timeoutMinutes;
    co_await m_api->post(QStringLiteral("/moderation/ban"), body);
}

// Unbanning is a DELETE on the ban endpoint with the target as a query item; removeShadowBan adds
// shadow=true.
QCoro::Task<> ChatClient::unbanUser(QString userId) {
    const QueryItems query{{QStringLiteral("target_user_id"), userId}};
    co_await m_api->del(QStringLiteral("/moderation/ban"), query);
}

QCoro::Task<> ChatClient::removeShadowBan(QString userId) {
    const QueryItems query{{QStringLiteral("target_user_id"), userId}, {QStringLiteral("shadow"), QStringLiteral("true")}};
    co_await m_api->del(QStringLiteral("/moderation/ban"), query);
}

QCoro::Task<> ChatClient::muteUser(QString userId) {
    QPointer<ChatClient> self(this);
    const Json requestBody = {{"target_id", userId.toStdString()}};
    const QByteArray body = co_await m_api->post(QStringLiteral("/moderation/mute"), requestBody);
    if (!self)
        co_return;
    // Only the mutes list is taken from the reply's "own_user"; every other field of the current
    // user stays as it was. Nothing changes when the reply lacks that object or no user is
    // connected.
    if (auto own = m_decoder->ownUser(body, "own_user"); own && currentUser()) {
        OwnUser me = *currentUser();
        me.mutes = own->mutes;
        m_state->setCurrentUser(std::move(me));
    }
}

QCoro::Task<> ChatClient::unmuteUser(QString userId) {
    QPointer<ChatClient> self(this);
    const Json requestBody = {{"target_id", userId.toStdString()}};
    co_await m_api->post(QStringLiteral("/moderation/unmute"), requestBody);
    if (!self || !currentUser())
        co_return;
    // The reply is not read: the local record drops every mute whose target is this user.
    OwnUser me = *currentUser();
    me.mutes.removeIf([&](const UserMute &m) { return m.targetId == userId; });
    m_state->setCurrentUser(std::move(me));
}

// Builds a single entry. For example, set {"name":"A"} with unset ["image"] sends
// {"users":[{"id":…,"set":{"name":"A"},"unset":["image"]}]}. An empty set or unset is left out.
QCoro::Task<UserPtr> ChatClient::partialUpdateUser(QString userId, Json set, QStringList unset) {
    Json entry = Json::object();
    entry["id"] = userId.toStdString();
    if (set.is_object() && !set.empty())
        entry["set"] = set;
    if (!unset.isEmpty()) {
        Json keys = Json::array();
        for (const QString &k : unset)
            keys.push_back(k.toStdString());
        entry["unset"] = keys;
    }
    QPointer<ChatClient> self(this);
    const Json requestBody = {{"users", Json::array({entry})}};
    const QByteArray body = co_await m_api->patch(QStringLiteral("/users"), requestBody);
    if (!self)
        co_return UserPtr();
    const QList<UserPtr> users = m_decoder->users(body);
    UserPtr updated;
    // Every user in the reply refreshes the cache, but only the one whose id matches is returned;
    // the result is null when the reply lacks it.
    for (const UserPtr &u : users) {
        m_state->updateUser(u);
        if (u->id == userId)
            updated = u;
    }
    if (updated && updated->id == currentUserId()) {
        OwnUser me = *currentUser();
        // Assigning through the User base overwrites only the profile fields, so OwnUser-only data
        // such as mutes is kept.
        static_cast<User &>(me) = *updated;
        m_state->setCurrentUser(std::move(me));
    }
    co_return updated;
}

QCoro::Task<> ChatClient::addDevice(QString id, QString pushProvider) {
    const Json requestBody = {{"id", id.toStdString()}, {"push_provider", pushProvider.toStdString()}};
    co_await m_api->post(QStringLiteral("/devices"), requestBody);
}

QCoro::Task<> ChatClient::removeDevice(QString id) {
    const QueryItems query{{QStringLiteral("id"), id}};
    co_await m_api->del(QStringLiteral("/devices"), query);
}

}  // namespace chatkit
