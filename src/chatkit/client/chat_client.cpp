// The client's life: construction, connecting and disconnecting the user; the rest is
// handed to its parts (ClientContext).

#include "chatkit/client/chat_client.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/client_context.h"
#include "chatkit/client/draft_store.h"
#include "chatkit/client/image_url.h"
#include "chatkit/transport/api_client.h"

namespace chatkit {

namespace {

// The user id claimed by a JWT (read, not verified: the service verifies it).
QString tokenUserId(const QString &token) {
    // Any token that is not three dot-separated parts gives an empty id, which then fails the
    // match in connectUser.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    // JWT segments are base64url without padding, hence both flags.
    const QByteArray payload =
        QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Parsing without exceptions: malformed JSON yields a value that is not an object, so the
    // function returns an empty id instead of throwing.
    const Json claims = Json::parse(payload.toStdString(), nullptr, false);
    if (!claims.is_object() || !claims.contains("user_id") || !claims["user_id"].is_string())
        return {};
    return QString::fromStdString(claims["user_id"].get<std::string>());
}

// The user as sent on connect: what a client may set (id, name, image, custom fields).
Json connectDetails(const User &user) {
    // The id is always sent; name and image only when non-empty. Custom fields are added only
    // under keys not already set, so a custom "id" never overrides the real one. A custom "name"
    // is sent only when user.name is empty.
    Json details = Json::object();
    details["id"] = user.id.toStdString();
    if (!user.name.isEmpty())
        details["name"] = user.name.toStdString();
    if (!user.image.isEmpty())
        details["image"] = user.image.toStdString();
    const Json &custom = user.extraData.json();
    for (auto it = custom.begin(); it != custom.end(); ++it)
        if (!details.contains(it.key()))
            details[it.key()] = it.value();
    return details;
}

}  // namespace

// connectStateSignals uses both m_state and m_context in its handlers, so it runs after both
// exist.
ChatClient::ChatClient(QString apiKey, ChatClientOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_log(m_options.logLevel) {
    m_state = new ClientState(this);
    m_drafts = new DraftStore(this);
    m_context = std::make_unique<ClientContext>(*this, std::move(apiKey));
    connectStateSignals();
}

// Defined here, where ClientContext is a complete type, so the unique_ptr can delete it.
ChatClient::~ChatClient() = default;

ClientContext &clientContext(ChatClient &client) {
    return *client.m_context;
}

QString ChatClient::apiKey() const {
    return m_context->api.apiKey();
}

QString ChatClient::connectionId() const {
    return m_context->api.connectionId();
}

QString ChatClient::currentUserId() const {
    const auto &user = m_state->currentUser();
    return user ? user->id : QString();
}

bool ChatClient::connectionPaused() const {
    return m_context->connection.paused();
}

ChatClient::ConnectionState ChatClient::connectionState() const {
    return m_context->connection.state();
}

bool ChatClient::isConnected() const {
    return m_context->connection.isConnected();
}

void ChatClient::connectStateSignals() {
    // Channels refresh their muted flags from the new current user before listeners hear of the
    // change.
    connect(m_state, &ClientState::currentUserChanged, this, [this] {
        m_context->channels.refreshMuted();
        emit currentUserChanged();
    });
    connect(m_state, &ClientState::unreadCountsChanged, this, &ChatClient::unreadCountsChanged);
    connect(m_state, &ClientState::userUpdated, this, [this](const UserPtr &user) {
        m_context->channels.replaceUser(user);
        emit userUpdated(user);
    });
}

// A null state or the current one is ignored. The replacement takes over known users, the current
// user and unread counts before the old state is disposed.
void ChatClient::installState(ClientState *state) {
    if (!state || state == m_state)
        return;
    ClientState *old = m_state;
    state->setParent(this);
    state->updateUsers(old->users().values());
    if (old->currentUser())
        state->setCurrentUser(old->currentUser());
    state->setUnreadCounts(old->totalUnreadCount(), old->unreadChannels());
    old->dispose();
    // The old state's connections to this client are cut before the new ones are made, so no
    // handler runs twice and the old state can no longer reach the client.
    old->disconnect(this);
    m_state = state;
    connectStateSignals();
    // Deleted later rather than at once, since this may run inside one of its signals.
    old->deleteLater();
    emit currentUserChanged();
    emit unreadCountsChanged();
}

Subscription ChatClient::on(const QStringList &types, EventHandler handler) {
    return m_context->events.on(types, std::move(handler));
}

void ChatClient::setPersistenceClient(PersistenceClient *persistence) {
    m_context->offline.attach(persistence);
}

PersistenceClient *ChatClient::persistenceClient() const {
    return m_context->offline.store();
}

QString ChatClient::resizedImageUrl(const QString &url, int width, int height) const {
    return chatkit::resizedImageUrl(url, width, height, ImageResize::Clip, ImageCrop::Center,
                                    m_options.resizableImageHosts);
}

QString ChatClient::resizedImageUrl(const QString &url, int width, int height, ImageResize resize,
                                    ImageCrop crop) const {
    return chatkit::resizedImageUrl(url, width, height, resize, crop, m_options.resizableImageHosts);
}

// --- connection ---

QCoro::Task<OwnUser> ChatClient::connectUser(User user, QString token) {
    ClientConnection &connection = m_context->connection;
    if (connection.disposed())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("the client was disposed"));
    if (user.id.isEmpty())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("the user has no id"));
    // The token's claimed user_id must equal the user's id; a token that cannot be read gives an
    // empty claim and fails here.
    if (tokenUserId(token) != user.id)
        throw ChatError(ChatError::Kind::Client,
                        QStringLiteral("the user token does not have a user_id or it is not the user's id"));
    // Switching users is refused only while a connection is still wanted for the other user.
    if (const auto &current = m_state->currentUser(); current && current->id != user.id && connection.wanted())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("another user is connected; disconnect it first"));
    // Connecting again as the same connected user returns the stored record without reconnecting.
    if (isConnected() && currentUserId() == user.id)
        co_return *m_state->currentUser();

    // The current user is known at once; the service's record replaces it on connect.
    m_state->setCurrentUser(OwnUser(user));
    // Each begin gets a generation number. After every await, a different number, or a destroyed
    // client, means this attempt was overtaken. The !self test comes first so the connection is
    // not read after the client is gone.
    const quint64 generation = connection.begin(user.id, token, connectDetails(user));
    QPointer<ChatClient> self(this);
    const auto overtaken = [&] { return !self || generation != connection.generation(); };

    PersistenceClient *store = m_context->offline.store();
    // A failure to open the offline store is only logged; connecting goes on without it.
    if (store && !store->isConnected()) {
        try {
            co_await store->connect(user.id);
        } catch (const std::exception &e) {
            if (self)
                qCWarning(m_log) << "the offline store did not open:" << e.what();
        }
        if (overtaken())
            throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("disconnected while connecting"));
    }
    // Drafts are loaded only when the offline store is open, and before the socket opens.
    if (m_context->offline.isOpen()) {
        co_await m_drafts->load(m_context->offline.store());
        if (overtaken())
            throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("disconnected while connecting"));
    }
    const OwnUser me = co_await connection.open();
    // Pending sends are resent only by the attempt that is still current; the user record is
    // returned either way.
    if (!overtaken())
        m_context->outbox.resend();
    co_return me;
}

QCoro::Task<> ChatClient::disconnectUser() {
    // Order matters: the connection ends first, buffered offline writes are flushed before
    // channels are forgotten, and the store closes last, after the user and API credentials are
    // cleared.
    m_context->connection.end();
    if (OfflineWriter *writer = m_context->offline.writer())
        writer->flush();
    m_context->channels.forget();
    m_context->outbox.clear();  // the store keeps them for this user's next session
    m_drafts->unload();  // so does it the drafts
    m_state->setCurrentUser(std::nullopt);
    m_context->api.setUser({}, {});
    if (PersistenceClient *store = m_context->offline.store(); store && store->isConnected()) {
        QPointer<ChatClient> self(this);
        try {
            co_await store->disconnect(false);
        } catch (const std::exception &e) {
            // The client may have been destroyed while the store was closing, so the logging
            // category of this client is used only if it still exists.
            if (self)
                qCWarning(m_log) << "closing the offline store failed:" << e.what();
        }
    }
}

QCoro::Task<> ChatClient::forgetDrafts() {
    m_drafts->forgetAll();
    if (m_context->offline.isOpen()) {
        QPointer<PersistenceClient> store(m_context->offline.store());
        try {
            co_await store->flushWrites();
        } catch (const std::exception &e) {
            // The client may be gone by now; the kit's shared category outlives it.
            qCWarning(lcChat) << "removing the drafts failed:" << e.what();
        }
    }
}

// A disposed client returns at once, so calling this again does nothing.
QCoro::Task<> ChatClient::dispose() {
    if (m_context->connection.disposed())
        co_return;
    QPointer<ChatClient> self(this);
    co_await disconnectUser();
    // If the client was destroyed during the disconnect, nothing of it may be touched.
    if (!self)
        co_return;
    m_context->connection.end(true);
    m_context->events.clear();
}

// --- channels ---

Channel *ChatClient::channel(const QString &type, const QString &id) {
    // A channel asked for without data gets an empty CustomData.
    return m_context->channels.channel(type, id, CustomData());
}

Channel *ChatClient::channel(const QString &type, const QString &id, const CustomData &data) {
    return m_context->channels.channel(type, id, data);
}

Channel *ChatClient::knownChannel(const QString &cid) const {
    return m_context->channels.handle(cid);
}

QList<ChannelState *> ChatClient::channelStates() const {
    return m_context->channels.states();
}

ChannelState *ChatClient::channelState(const QString &cid) const {
    return m_context->channels.state(cid);
}

// --- calls handed to the parts ---

QCoro::Task<QList<UserPtr>> ChatClient::queryUsers(Json filter, Json sort, QueryUsersOptions options) {
    return m_context->users.queryUsers(std::move(filter), std::move(sort), std::move(options));
}

QCoro::Task<QList<Channel *>> ChatClient::queryChannels(Json filter, Json sort, QueryChannelsOptions options) {
    return m_context->queries.queryChannels(std::move(filter), std::move(sort), std::move(options));
}

QCoro::Task<QList<Channel *>> ChatClient::queryChannelsOffline(Json filter, Json sort, QueryChannelsOptions options) {
    return m_context->queries.queryChannelsOffline(std::move(filter), std::move(sort), std::move(options));
}

QCoro::Task<SearchPage> ChatClient::search(Json channelFilter, QString query, Json messageFilter,
                                           SearchOptions options) {
    return m_context->queries.search(std::move(channelFilter), std::move(query), std::move(messageFilter),
                                     std::move(options));
}

QCoro::Task<Message> ChatClient::getMessage(QString messageId) {
    return m_context->queries.getMessage(std::move(messageId));
}

QCoro::Task<> ChatClient::banUser(QString userId, BanOptions options) {
    return m_context->users.ban(std::move(userId), std::move(options), false);
}

// Shadow bans and normal bans share one call, chosen by the last flag; unbans below do the same.
QCoro::Task<> ChatClient::shadowBan(QString userId, BanOptions options) {
    return m_context->users.ban(std::move(userId), std::move(options), true);
}

QCoro::Task<> ChatClient::unbanUser(QString userId) {
    return m_context->users.unban(std::move(userId), false);
}

QCoro::Task<> ChatClient::removeShadowBan(QString userId) {
    return m_context->users.unban(std::move(userId), true);
}

QCoro::Task<> ChatClient::muteUser(QString userId) {
    return m_context->users.mute(std::move(userId));
}

QCoro::Task<> ChatClient::unmuteUser(QString userId) {
    return m_context->users.unmute(std::move(userId));
}

QCoro::Task<UserPtr> ChatClient::partialUpdateUser(QString userId, Json set, QStringList unset) {
    return m_context->users.partialUpdate(std::move(userId), std::move(set), std::move(unset));
}

QCoro::Task<> ChatClient::addDevice(QString id, QString pushProvider) {
    return m_context->users.addDevice(std::move(id), std::move(pushProvider));
}

QCoro::Task<> ChatClient::removeDevice(QString id) {
    return m_context->users.removeDevice(std::move(id));
}

void ChatClient::pauseConnection() {
    m_context->connection.pause();
}

void ChatClient::resumeConnection() {
    m_context->connection.resume();
}

}  // namespace chatkit
