// A channel handle: loading, members, moderation and the channel's data.

#include "chatkit/client/channel.h"

#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/offline/offline_writer.h"
#include "chatkit/wire/decoder.h"
#include "chatkit/wire/encoder.h"

namespace chatkit {

namespace {
// Turns a list of texts into a JSON array of strings for request bodies; an empty list gives [].
Json idArray(const QStringList &ids) {
    Json a = Json::array();
    for (const QString &id : ids)
        a.push_back(id.toStdString());
    return a;
}
// Writes only the fields that are set, so an empty PageOptions gives an empty object.
Json page(const PageOptions &p) {
    Json o = Json::object();
    if (p.limit)
        o["limit"] = *p.limit;
    if (p.offset)
        o["offset"] = *p.offset;
    return o;
}
// Where the messages a query asks for lie in the channel's history.
MessagePage pageOf(const MessagePagination &mp) {
    MessagePage page;
    page.limit = mp.limit.value_or(0);
    // idAround takes precedence over idLt, and idLt over idGt; with no cursor the page is the
    // latest one. A missing limit is recorded as 0.
    if (!mp.idAround.isEmpty()) {
        page.kind = MessagePage::Kind::Around;
        page.aroundId = mp.idAround;
    } else if (!mp.idLt.isEmpty()) {
        page.kind = MessagePage::Kind::Older;
    } else if (!mp.idGt.isEmpty()) {
        page.kind = MessagePage::Kind::Newer;
    } else {
        page.kind = MessagePage::Kind::Latest;
    }
    return page;
}
}  // namespace

// The handle is parented to the client, so destroying the client frees it.
Channel::Channel(ClientContext &context, QString type, QString id, CustomData data)
    : QObject(&context.client), m_context(context), m_client(&context.client), m_type(std::move(type)),
      m_id(std::move(id)), m_data(std::move(data)) {}

// Builds a handle with a private state that stays unregistered until adopt() hands it over.
Channel *Channel::withLocalState(ChatClient *client, const ChannelData &data) {
    auto *channel = new Channel(clientContext(*client), data.type, data.id, data.extraData);
    ChannelData local = data;
    // Example: type "messaging" and id "c1" give the cid "messaging:c1" when the data has no cid.
    if (local.cid.isEmpty() && !local.id.isEmpty())
        local.cid = local.type + QLatin1Char(':') + local.id;
    channel->m_localState = new ChannelState(client, local, channel);
    return channel;
}

// A state registered under the cid takes precedence over the private local one; a handle without
// an id only ever sees its local state.
ChannelState *Channel::state() const {
    if (!m_id.isEmpty())
        if (ChannelState *s = m_client->channelState(cid()))
            return s;
    return m_localState;
}

// Once a state is loaded, its custom data is used; before that, the data the handle was made with
// is used.
CustomData Channel::extraData() const {
    if (ChannelState *s = state())
        return s->extraData();
    return m_data;
}

QString Channel::path(const QString &suffix) const {
    return QStringLiteral("/channels/%1/%2%3").arg(m_type, m_id, suffix);
}

// Every operation that builds a channel path or cid calls this; it throws a client error that
// names the operation.
void Channel::requireId(const char *operation) const {
    if (m_id.isEmpty())
        throw ChatError(ChatError::Kind::Client,
                        QStringLiteral("%1 needs the channel's id: watch the channel first").arg(QLatin1String(operation)));
}

// Returns the existing state, or has the channel registry make one from the handle's type, id and
// data; it throws for a handle with no id and no state.
ChannelState *Channel::ensureState() {
    if (ChannelState *s = state())
        return s;
    requireId("this operation");
    ChannelData data;
    data.type = m_type;
    data.id = m_id;
    data.cid = cid();
    data.extraData = m_data;
    return m_context.channels.ensureState(data);
}

// Merges a query answer into the client's state. A handle made without an id first takes the
// service's id and registers. A private local state is then either dropped, when the registry
// already holds one under the cid, or handed to the registry. Finally the answer is applied and,
// when an offline writer exists, written to the offline store.
ChannelState *Channel::adopt(const ChannelStateData &data, bool watched, const MessagePage &page) {
    if (m_id.isEmpty() && !data.channel.id.isEmpty()) {
        // The id is set before registering and before cidChanged is emitted, so both see the new
        // id.
        m_id = data.channel.id;
        m_context.channels.registerHandle(this);
        emit cidChanged();
    }
    if (m_localState) {
        ChannelState *local = m_localState;
        // The pointer is cleared first, so state() no longer returns the local state during the
        // hand-over.
        m_localState = nullptr;
        if (m_client->channelState(cid()))
            local->deleteLater();
        else
            m_context.channels.adoptState(local);
    }
    ChannelState *s = m_context.channels.applyChannelState(data, watched, page);
    if (OfflineWriter *w = m_context.offline.writer())
        w->channelStates({data});
    emit stateChanged();
    return s;
}

// Forces both the watch and the state flag on, whatever the caller passed.
QCoro::Task<ChannelState *> Channel::watch(ChannelQueryOptions options) {
    options.watch = true;
    options.state = true;
    co_return co_await query(options);
}

QCoro::Task<ChannelState *> Channel::query(ChannelQueryOptions options) {
    // Every query needs a signed-in user; without one this throws before any request is built.
    if (!m_client->currentUser())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no user is connected"));
    // Watching is requested only over a live connection; without one the state is still fetched
    // but marked unwatched.
    const bool watch = options.watch && m_client->isConnected();
    Json payload = Json::object();
    Json data = encode::channelDataRequest(m_data.json());
    // Without an id, the channel can only be identified by its members, so the custom data must
    // contain "members".
    if (m_id.isEmpty() && !data.contains("members"))
        throw ChatError(ChatError::Kind::Client, QStringLiteral("a channel without id needs \"members\""));
    payload["data"] = data;
    payload["state"] = options.state;
    // A plain page load says nothing of watching; watch and create say it explicitly.
    if (options.watch || !options.state) {
        // Example: a page load with state true and watch false omits both keys; create(), with
        // state false, sends watch false and presence false.
        payload["watch"] = watch;
        payload["presence"] = options.presence && watch;
    }
    const MessagePagination &mp = options.messages;
    // A messages object is sent only when some pagination field is set, and every cursor that is
    // set is sent together.
    if (mp.limit || !mp.idLt.isEmpty() || !mp.idGt.isEmpty() || !mp.idAround.isEmpty()) {
        Json messages = Json::object();
        if (mp.limit)
            messages["limit"] = *mp.limit;
        if (!mp.idLt.isEmpty())
            messages["id_lt"] = mp.idLt.toStdString();
        if (!mp.idGt.isEmpty())
            messages["id_gt"] = mp.idGt.toStdString();
        if (!mp.idAround.isEmpty())
            messages["id_around"] = mp.idAround.toStdString();
        payload["messages"] = messages;
    }
    if (options.members)
        payload["members"] = page(*options.members);
    if (options.watchers)
        payload["watchers"] = page(*options.watchers);
    // A channel without an id posts to the type's query path, e.g. "/channels/messaging/query";
    // one with an id posts to "/channels/messaging/c1/query".
    const QString target = m_id.isEmpty() ? QStringLiteral("/channels/%1/query").arg(m_type) : path(QStringLiteral("/query"));
    QPointer<Channel> self(this);
    const QByteArray body = co_await m_context.api.post(target, payload);
    // The handle may be destroyed while the request runs; then nothing is applied and the result
    // is null.
    if (!self)
        co_return nullptr;
    // The page kind comes from the requested cursors, so the state knows where the returned
    // messages belong.
    co_return adopt(m_context.decoder.channelState(body), watch, pageOf(mp));
}

// Creates the channel without loading state or watching it; the answer still goes through adopt().
QCoro::Task<ChannelState *> Channel::create() {
    ChannelQueryOptions options;
    options.state = false;
    options.watch = false;
    co_return co_await query(options);
}

QCoro::Task<> Channel::stopWatching() {
    requireId("stopWatching");
    QPointer<Channel> self(this);
    co_await m_context.api.post(path(QStringLiteral("/stop-watching")), Json::object());
    // The watched flag is cleared only after the service confirms, and only if the handle and its
    // state still exist.
    if (self)
        if (ChannelState *s = state())
            s->setWatched(false);
}

QCoro::Task<int> Channel::loadOlderMessages(int limit) {
    ChannelState *s = state();
    ChannelQueryOptions options;
    options.messages.limit = limit;
    // The oldest loaded message is the cursor; with no messages loaded, this asks for the latest
    // page instead.
    if (s && !s->messages().isEmpty())
        options.messages.idLt = s->messages().at(0).id;
    co_return co_await loadPage(options);
}

QCoro::Task<int> Channel::loadNewerMessages(int limit) {
    ChannelState *s = state();
    // Returns 0 without a request when there is no state or the state reports no newer messages.
    if (!s || !s->hasNewerMessages())
        co_return 0;
    ChannelQueryOptions options;
    options.messages.limit = limit;
    // Without a last delivered message no idGt is set, so the latest page is requested.
    if (const Message *last = s->lastDeliveredMessage())
        options.messages.idGt = last->id;
    co_return co_await loadPage(options);
}

QCoro::Task<int> Channel::loadMessagesAround(QString messageId, int limit) {
    ChannelQueryOptions options;
    options.messages.limit = limit;
    options.messages.idAround = messageId;
    co_return co_await loadPage(options);
}

QCoro::Task<int> Channel::loadLatestMessages(int limit) {
    ChannelQueryOptions options;
    options.messages.limit = limit;
    co_return co_await loadPage(options);
}

// Reports the change in the size of the state's message list; for example 30 before and 55 after
// gives 25. A destroyed handle or a null state gives 0.
QCoro::Task<int> Channel::loadPage(ChannelQueryOptions options) {
    ChannelState *s = state();
    const int before = s ? s->messages().size() : 0;
    QPointer<Channel> self(this);
    ChannelState *after = co_await query(options);
    if (!self || !after)
        co_return 0;
    co_return after->messages().size() - before;
}

// Reads members through a GET that carries its JSON payload as a single query parameter; a filter
// that is not an object, or a sort that is not an array, is replaced by an empty one.
QCoro::Task<QList<Member>> Channel::queryMembers(Json filter, Json sort, PageOptions pageOptions, MergeMembers merge) {
    requireId("queryMembers");
    Json payload = {{"type", m_type.toStdString()}, {"id", m_id.toStdString()},
                    {"filter_conditions", filter.is_object() ? filter : Json::object()},
                    {"sort", sort.is_array() ? sort : Json::array()}};
    if (pageOptions.limit)
        payload["limit"] = *pageOptions.limit;
    if (pageOptions.offset)
        payload["offset"] = *pageOptions.offset;
    QPointer<Channel> self(this);
    const QueryItems query{{QStringLiteral("payload"), ApiClient::jsonQueryValue(payload)}};
    const QByteArray body = co_await m_context.api.get(QStringLiteral("/members"), query);
    if (!self)
        co_return {};
    const ChannelUpdateResult result = m_context.decoder.channelUpdate(body);
    // With MergeMembers::Yes the result also updates the loaded state; either way the list from
    // the answer is returned.
    if (ChannelState *s = state(); s && merge == MergeMembers::Yes)
        s->upsertMembers(result.members);
    co_return result.members;
}

// Shared by add and remove: key names both the body field and the operation in the missing-id
// error. Channel data in the answer is applied to the state, and a destroyed handle yields none.
QCoro::Task<std::optional<ChannelUpdateResult>> Channel::changeMembers(const char *key, QStringList userIds,
                                                                        std::optional<Message> systemMessage) {
    requireId(key);
    Json body = {{key, idArray(userIds)}};
    if (systemMessage)
        body["message"] = encode::messageRequest(*systemMessage);
    QPointer<Channel> self(this);
    const QByteArray answer = co_await m_context.api.post(path(), body);
    if (!self)
        co_return std::nullopt;
    ChannelUpdateResult result = m_context.decoder.channelUpdate(answer);
    if (ChannelState *s = state(); s && result.channel)
        s->applyChannelData(*result.channel);
    co_return result;
}

QCoro::Task<> Channel::addMembers(QStringList userIds, std::optional<Message> systemMessage) {
    const auto result = co_await changeMembers("add_members", userIds, std::move(systemMessage));
    if (!result)
        co_return;
    if (ChannelState *s = state()) {
        QList<Member> added;
        // Only members whose ids were requested are merged into the state, even if the answer
        // lists others.
        for (const Member &m : result->members)
            if (userIds.contains(m.id()))
                added.append(m);
        s->upsertMembers(added);
    }
}

QCoro::Task<> Channel::removeMembers(QStringList userIds, std::optional<Message> systemMessage) {
    const auto result = co_await changeMembers("remove_members", userIds, std::move(systemMessage));
    // Members leave the loaded state only after the service has accepted the change.
    if (result)
        if (ChannelState *s = state())
            s->removeMembers(userIds);
}

// Bans through the moderation endpoint with the channel's type and id. A reason is sent only when
// it is not empty, and a timeout only when one is given; local state is not changed.
QCoro::Task<> Channel::banMember(QString userId, BanOptions options) {
    requireId("banMember");
    Json body = {{"target_user_id", userId.toStdString()}};
    if (!options.reason.isEmpty())
        body["reason"] = options.reason.toStdString();
    if (options.timeoutMinutes)
        body["timeout"] = *options.timeoutMinutes;
    body["type"] = m_type.toStdString();
    body["id"] = m_id.toStdString();
    co_await m_context.api.post(QStringLiteral("/moderation/ban"), body);
}

QCoro::Task<> Channel::shadowBanMember(QString userId, BanOptions options) {
    requireId("shadowBanMember");
    // Same body as banMember, plus "shadow": true.
    Json body = {{"target_user_id", userId.toStdString()}, {"shadow", true}};
    if (!options.reason.isEmpty())
        body["reason"] = options.reason.toStdString();
    if (options.timeoutMinutes)
        body["timeout"] = *options.timeoutMinutes;
    body["type"] = m_type.toStdString();
    body["id"] = m_id.toStdString();
    co_await m_context.api.post(QStringLiteral("/moderation/ban"), body);
}

QCoro::Task<> Channel::unbanMember(QString userId) {
    requireId("unbanMember");
    const QueryItems query{{QStringLiteral("target_user_id"), userId},
                           {QStringLiteral("type"), m_type},
                           {QStringLiteral("id"), m_id}};
    // Unbanning sends its parameters as query items on a DELETE, not as a body.
    co_await m_context.api.del(QStringLiteral("/moderation/ban"), query);
}

QCoro::Task<> Channel::removeShadowBan(QString userId) {
    requireId("removeShadowBan");
    const QueryItems query{{QStringLiteral("target_user_id"), userId},
                           {QStringLiteral("shadow"), QStringLiteral("true")},
                           {QStringLiteral("type"), m_type},
                           {QStringLiteral("id"), m_id}};
    // The shadow flag is sent as the text "true".
    co_await m_context.api.del(QStringLiteral("/moderation/ban"), query);
}

// Publishes the current user's new list of muted channels and this channel's flag.
void Channel::noteMuted(bool muted, const QList<ChannelMute> &channelMutes) {
    // The own user is copied, given the new mute list and set back on the client state, so
    // listeners receive a new user value; with no one signed in, only the channel flag changes.
    if (const auto &current = m_client->currentUser()) {
        OwnUser me = *current;
        me.channelMutes = channelMutes;
        m_client->state()->setCurrentUser(std::move(me));
    }
    if (ChannelState *s = state())
        s->setMuted(muted);
}

QCoro::Task<> Channel::mute(std::optional<qint64> expirationMs) {
    requireId("mute");
    Json body = {{"channel_cid", cid().toStdString()}};
    if (expirationMs)
        body["expiration"] = *expirationMs;
    QPointer<Channel> self(this);
    const QByteArray answer = co_await m_context.api.post(QStringLiteral("/moderation/mute/channel"), body);
    // The mute list is taken from the answer's "own_user" when it decodes; otherwise the current
    // list is kept, while the flag still turns on.
    if (!self || !m_client->currentUser())
        co_return;
    const auto own = m_context.decoder.ownUser(answer, "own_user");
    noteMuted(true, own ? own->channelMutes : m_client->currentUser()->channelMutes);
}

QCoro::Task<> Channel::unmute() {
    requireId("unmute");
    QPointer<Channel> self(this);
    const QString id = cid();
    const Json requestBody = {{"channel_cid", id.toStdString()}};
    co_await m_context.api.post(QStringLiteral("/moderation/unmute/channel"), requestBody);
    if (!self || !m_client->currentUser())
        co_return;
    QList<ChannelMute> mutes = m_client->currentUser()->channelMutes;
    // The service answer is not read here: the new list is the current one minus the entries for
    // this cid.
    mutes.removeIf([&](const ChannelMute &m) { return m.cid == id; });
    noteMuted(false, mutes);
}

QCoro::Task<> Channel::deleteChannel() {
    requireId("deleteChannel");
    QPointer<Channel> self(this);
    // The state's deleted signal is emitted locally after the service confirms; the handle itself
    // remains.
    co_await m_context.api.del(path());
    if (self)
        if (ChannelState *s = state())
            emit s->deleted();
}

// Local state is not touched here.
QCoro::Task<> Channel::truncate() {
    requireId("truncate");
    co_await m_context.api.post(path(QStringLiteral("/truncate")), Json::object());
}

QCoro::Task<> Channel::hide(bool clearHistory) {
    requireId("hide");
    // user_id is sent as JSON null, alongside the clearHistory flag.
    const Json requestBody = {{"user_id", nullptr}, {"clear_history", clearHistory}};
    co_await m_context.api.post(path(QStringLiteral("/hide")), requestBody);
}

QCoro::Task<> Channel::show() {
    requireId("show");
    const Json requestBody = {{"user_id", nullptr}};
    co_await m_context.api.post(path(QStringLiteral("/show")), requestBody);
}

// Sends the encoded data, with an optional system message, and applies any channel data the answer
// returns.
QCoro::Task<> Channel::update(Json data, std::optional<Message> systemMessage) {
    requireId("update");
    Json body = Json::object();
    if (systemMessage)
        body["message"] = encode::messageRequest(*systemMessage);
    body["data"] = encode::channelDataRequest(data);
    QPointer<Channel> self(this);
    const QByteArray answer = co_await m_context.api.post(path(), body);
    if (!self)
        co_return;
    const ChannelUpdateResult result = m_context.decoder.channelUpdate(answer);
    if (ChannelState *s = state(); s && result.channel)
        s->applyChannelData(*result.channel);
}

// Changes this one field through updatePartial and leaves the rest of the custom data as it is.
QCoro::Task<> Channel::updateName(QString name) {
    const Json set = {{"name", name.toStdString()}};
    co_await updatePartial(set);
}

QCoro::Task<> Channel::updateImage(QString image) {
    const Json set = {{"image", image.toStdString()}};
    co_await updatePartial(set);
}

QCoro::Task<> Channel::updatePartial(Json set, QStringList unset) {
    requireId("updatePartial");
    Json body = Json::object();
    // A set that is empty or not an object, and an empty unset list, are left out of the body.
    if (set.is_object() && !set.empty())
        body["set"] = set;
    if (!unset.isEmpty())
        body["unset"] = idArray(unset);
    QPointer<Channel> self(this);
    const QByteArray answer = co_await m_context.api.patch(path(), body);
    if (!self)
        co_return;
    const ChannelUpdateResult result = m_context.decoder.channelUpdate(answer);
    if (ChannelState *s = state()) {
        // When the answer carries no channel, the change is replayed locally: for example, set
        // {"name":"A"} with unset ["topic"] is merged into the state's own copy of the data.
        if (result.channel) {
            s->applyChannelData(*result.channel);
        } else {
            ChannelData data = s->data();
            data.extraData.merge(set, unset);
            s->applyChannelData(std::move(data));
        }
    }
}

}  // namespace chatkit
