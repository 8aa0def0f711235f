// The client's life: construction, connecting the user, the socket with its reconnects,
// and the routing of events to the state.

#include "chatkit/client/chat_client.h"

#include "chatkit/client/attachment_uploader.h"
#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/draft_store.h"
#include "chatkit/client/image_url.h"
#include "chatkit/offline/offline_writer.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/transport/backoff.h"
#include "chatkit/transport/socket_connection.h"
#include "chatkit/wire/decoder.h"
#include "chatkit/wire/encoder.h"

#include <QNetworkInformation>

namespace chatkit {

namespace {

// The user id claimed by a JWT (read, not verified: the service verifies it).
QString tokenUserId(const QString &token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const QByteArray payload =
        QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const Json claims = Json::parse(payload.toStdString(), nullptr, false);
    if (!claims.is_object() || !claims.contains("user_id") || !claims["user_id"].is_string())
        return {};
    return QString::fromStdString(claims["user_id"].get<std::string>());
}

// The user as sent on connect: what a client may set (id, name, image, custom fields).
Json connectDetails(const User &user) {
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

ChatClient::ChatClient(QString apiKey, ChatClientOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_log(m_options.logLevel), m_decoder(std::make_unique<Decoder>()) {
    m_events.setLog(&m_log);
    m_api = new ApiClient(std::move(apiKey), m_options.baseUrl, *m_decoder, this);
    m_api->setLog(&m_log);
    m_api->setReceiveTimeout(m_options.receiveTimeout);
    m_uploader = m_options.uploader ? m_options.uploader : std::make_shared<StreamAttachmentUploader>(*m_decoder);
    m_state = new ClientState(this);
    m_drafts = new DraftStore(this);
    connectStateSignals();

    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { reconnect(); });
    m_offlineNotice.setSingleShot(true);
    m_offlineNotice.setInterval(5000);
    connect(&m_offlineNotice, &QTimer::timeout, this, [this] {
        Event e;
        e.type = EventType::ConnectionChanged;
        e.online = false;
        e.createdAt = nowTimestamp();
        handleEvent(e);
    });

    if (QNetworkInformation::instance() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) { onNetworkReachability(static_cast<int>(r)); });
    }
}

ChatClient::~ChatClient() {
    m_wantConnection = false;
    if (m_socket)
        delete m_socket.data();
}

QString ChatClient::apiKey() const {
    return m_api->apiKey();
}

QString ChatClient::connectionId() const {
    return m_api->connectionId();
}

QString ChatClient::currentUserId() const {
    const auto &user = m_state->currentUser();
    return user ? user->id : QString();
}

void ChatClient::connectStateSignals() {
    connect(m_state, &ClientState::currentUserChanged, this, [this] {
        for (ChannelState *s : std::as_const(m_states))
            s->refreshMuted();
        emit currentUserChanged();
    });
    connect(m_state, &ClientState::unreadCountsChanged, this, &ChatClient::unreadCountsChanged);
    connect(m_state, &ClientState::userUpdated, this, [this](const UserPtr &user) {
        for (ChannelState *s : std::as_const(m_states))
            s->replaceUser(user);
        emit userUpdated(user);
    });
}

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
    old->disconnect(this);
    m_state = state;
    connectStateSignals();
    old->deleteLater();
    emit currentUserChanged();
    emit unreadCountsChanged();
}

Subscription ChatClient::on(const QStringList &types, EventHandler handler) {
    return m_events.on(types, std::move(handler));
}

void ChatClient::setPersistenceClient(PersistenceClient *persistence) {
    m_persistence = persistence;
    m_offlineWriter = persistence ? std::make_unique<OfflineWriter>(persistence) : nullptr;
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
    if (m_disposed)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("the client was disposed"));
    if (user.id.isEmpty())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("the user has no id"));
    if (tokenUserId(token) != user.id)
        throw ChatError(ChatError::Kind::Client,
                        QStringLiteral("the user token does not have a user_id or it is not the user's id"));
    if (const auto &current = m_state->currentUser(); current && current->id != user.id && m_wantConnection)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("another user is connected; disconnect it first"));
    if (isConnected() && currentUserId() == user.id)
        co_return *m_state->currentUser();

    // The current user is known at once; the service's record replaces it on connect.
    m_state->setCurrentUser(OwnUser(user));
    m_token = token;
    m_userDetails = connectDetails(user);
    m_api->setUser(user.id, token);
    m_wantConnection = true;
    m_paused = false;
    m_failures = 0;
    const quint64 generation = ++m_connectGeneration;
    QPointer<ChatClient> self(this);

    if (m_persistence && !m_persistence->isConnected()) {
        try {
            co_await m_persistence->connect(user.id);
        } catch (const std::exception &e) {
            qCWarning(m_log) << "the offline store did not open:" << e.what();
        }
        if (!self || generation != m_connectGeneration)
            throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("disconnected while connecting"));
    }
    if (m_persistence && m_persistence->isConnected()) {
        co_await m_drafts->load(m_persistence);
        if (!self || generation != m_connectGeneration)
            throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("disconnected while connecting"));
    }
    const OwnUser me = co_await openSocket(false);
    if (self && generation == m_connectGeneration)
        sendOutbox();
    co_return me;
}

QCoro::Task<OwnUser> ChatClient::openSocket(bool reconnecting) {
    const quint64 generation = m_connectGeneration;
    QPointer<ChatClient> self(this);
    dropSocket();
    setConnectionState(ConnectionState::Connecting);

    SocketSettings settings;
    settings.baseUrl = m_options.baseUrl;
    settings.apiKey = m_api->apiKey();
    settings.token = m_token;
    settings.userId = currentUserId();
    settings.userDetails = m_userDetails;
    settings.connectTimeout = m_options.connectTimeout;
    settings.log = &m_log;
    auto *socket = new SocketConnection(settings, *m_decoder, this);
    m_socket = socket;
    connect(socket, &SocketConnection::frameReceived, this, &ChatClient::handleFrame);
    connect(socket, &SocketConnection::dropped, this, &ChatClient::onSocketDropped);

    Event first;
    try {
        first = co_await socket->open();
    } catch (const ChatError &e) {
        socket->deleteLater();
        if (!self || generation != m_connectGeneration)
            throw;
        m_socket = nullptr;
        if (e.kind() == ChatError::Kind::WebSocket) {
            // The service refused this user or token: retrying cannot help.
            qCWarning(m_log) << "the chat service refused the connection:" << e.message();
            m_wantConnection = false;
            setConnectionState(ConnectionState::Disconnected);
        } else {
            qCWarning(m_log) << "connecting failed:" << e.message();
            scheduleReconnect();
        }
        throw;
    }
    if (!self || generation != m_connectGeneration || m_socket != socket) {
        socket->deleteLater();
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("disconnected while connecting"));
    }
    m_failures = 0;
    m_reconnectTimer.stop();
    m_offlineNotice.stop();
    m_api->setConnectionId(first.connectionId);
    setConnectionState(ConnectionState::Connected);
    handleEvent(first);
    Event online;
    online.type = EventType::ConnectionChanged;
    online.online = true;
    online.createdAt = nowTimestamp();
    handleEvent(online);
    Q_UNUSED(reconnecting);
    co_return *m_state->currentUser();
}

void ChatClient::onSocketDropped(int code) {
    auto *socket = qobject_cast<SocketConnection *>(sender());
    if (!socket || socket != m_socket)
        return;
    qCInfo(m_log) << "lost the chat socket (" << code << "), reconnecting";
    m_socket = nullptr;
    socket->deleteLater();
    m_api->setConnectionId({});
    setConnectionState(ConnectionState::Connecting);
    m_offlineNotice.start();
    if (m_wantConnection)
        scheduleReconnect();
}

void ChatClient::scheduleReconnect() {
    if (!m_wantConnection || m_disposed || m_paused)
        return;
    ++m_failures;
    const auto delay = reconnectDelay(m_failures);
    qCInfo(m_log) << "reconnecting in" << delay.count() << "ms";
    m_reconnectTimer.start(delay);
}

QCoro::Task<> ChatClient::reconnect() {
    if (!m_wantConnection || m_disposed || m_paused || m_socket)
        co_return;
    QPointer<ChatClient> self(this);
    const quint64 generation = m_connectGeneration;
    try {
        co_await openSocket(true);
    } catch (const ChatError &) {
        co_return;  // openSocket scheduled the next attempt (or gave up on a refusal)
    }
    if (!self || generation != m_connectGeneration)
        co_return;
    co_await recover();
}

void ChatClient::pauseConnection() {
    if (!m_wantConnection || m_disposed || m_paused)
        return;
    qCInfo(m_log) << "closing the chat socket while the program is away";
    m_paused = true;
    m_reconnectTimer.stop();
    m_offlineNotice.stop();
    dropSocket();
    m_api->setConnectionId({});
    setConnectionState(ConnectionState::Disconnected);
}

void ChatClient::resumeConnection() {
    if (!m_paused)
        return;
    m_paused = false;
    m_failures = 0;
    reconnect();
}

void ChatClient::onNetworkReachability(int reachability) {
    if (static_cast<QNetworkInformation::Reachability>(reachability) != QNetworkInformation::Reachability::Online)
        return;
    if (m_wantConnection && !m_socket && m_connectionState != ConnectionState::Connected) {
        // The network is back: try now rather than after the back-off.
        m_reconnectTimer.stop();
        m_failures = 0;
        reconnect();
    }
}

void ChatClient::setConnectionState(ConnectionState state) {
    if (state == m_connectionState)
        return;
    m_connectionState = state;
    emit connectionStateChanged();
}

void ChatClient::dropSocket() {
    if (!m_socket)
        return;
    SocketConnection *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
}

QCoro::Task<> ChatClient::disconnectUser() {
    ++m_connectGeneration;
    m_wantConnection = false;
    m_paused = false;
    m_reconnectTimer.stop();
    m_offlineNotice.stop();
    dropSocket();
    m_api->setConnectionId({});
    setConnectionState(ConnectionState::Disconnected);
    if (m_offlineWriter)
        m_offlineWriter->flush();
    forgetChannels();
    m_outbox.clear();  // the store keeps them for this user's next session
    m_drafts->unload();  // so does it the drafts
    m_state->setCurrentUser(std::nullopt);
    m_api->setUser({}, {});
    m_token.clear();
    if (m_persistence && m_persistence->isConnected()) {
        try {
            co_await m_persistence->disconnect(false);
        } catch (const std::exception &e) {
            qCWarning(m_log) << "closing the offline store failed:" << e.what();
        }
    }
}

QCoro::Task<> ChatClient::forgetDrafts() {
    m_drafts->forgetAll();
    if (m_persistence && m_persistence->isConnected()) {
        QPointer<PersistenceClient> store(m_persistence);
        try {
            co_await store->flushWrites();
        } catch (const std::exception &e) {
            // The client may be gone by now; the kit's shared category outlives it.
            qCWarning(lcChat) << "removing the drafts failed:" << e.what();
        }
    }
}

QCoro::Task<> ChatClient::dispose() {
    if (m_disposed)
        co_return;
    co_await disconnectUser();
    m_disposed = true;
    m_events.clear();
}

void ChatClient::forgetChannels() {
    const auto handles = m_handles.values();
    const auto states = m_states.values();
    m_handles.clear();
    m_states.clear();
    for (Channel *h : handles)
        h->deleteLater();
    for (ChannelState *s : states)
        s->deleteLater();
}

// --- events ---

void ChatClient::handleFrame(const QByteArray &frame) {
    SocketFrame decoded;
    try {
        decoded = m_decoder->frame(frame);
    } catch (const ChatError &e) {
        qCWarning(m_log) << "dropped a malformed socket frame:" << e.message();
        return;
    }
    if (decoded.error) {
        qCWarning(m_log) << "the socket reported an error:" << decoded.error->code.value_or(0)
                          << decoded.error->message;
        return;
    }
    if (decoded.event && !decoded.event->type.isEmpty())
        handleEvent(*decoded.event);
}

void ChatClient::handleEvent(const Event &event) {
    if (event.type == EventType::HealthCheck && !event.connectionId.isEmpty() &&
        m_connectionState == ConnectionState::Connected)
        m_api->setConnectionId(event.connectionId);
    m_state->handleEvent(event);
    routeToChannel(event);
    m_events.publish(event);
    emit eventReceived(event);
}

void ChatClient::routeToChannel(const Event &event) {
    if (!event.hasChannel())
        return;
    ChannelState *state = m_states.value(event.cid);
    if (state)
        state->handleEvent(event);
    if (m_offlineWriter)
        m_offlineWriter->event(event, state);
    const QString &t = event.type;
    const bool removedMe = t == EventType::NotificationRemovedFromChannel && event.member &&
                           event.member->id() == currentUserId();
    if (t == EventType::ChannelDeleted || t == EventType::NotificationChannelDeleted || removedMe)
        emit channelRemoved(event.cid);
}

// --- channels ---

Channel *ChatClient::channel(const QString &type, const QString &id) {
    return channel(type, id, CustomData());
}

Channel *ChatClient::channel(const QString &type, const QString &id, const CustomData &data) {
    if (!id.isEmpty()) {
        if (Channel *known = m_handles.value(type + QLatin1Char(':') + id))
            return known;
    } else if (Channel *known = knownDistinctChannel(type, data)) {
        return known;  // the service would answer with this very channel
    }
    auto *handle = new Channel(this, type, id, data);
    if (!id.isEmpty())
        registerHandle(handle);
    return handle;
}

Channel *ChatClient::knownDistinctChannel(const QString &type, const CustomData &data) {
    const Json &members = data.value("members");
    if (!members.is_array() || members.empty())
        return nullptr;
    QStringList wanted;
    for (const Json &m : members) {
        if (m.is_string())
            wanted << QString::fromStdString(m.get<std::string>());
        else if (m.is_object() && m.contains("user_id") && m["user_id"].is_string())
            wanted << QString::fromStdString(m["user_id"].get<std::string>());
        else
            return nullptr;
    }
    wanted.sort();
    wanted.removeDuplicates();
    for (ChannelState *s : std::as_const(m_states)) {
        if (s->type() != type || !s->isDistinct() || s->members().size() != wanted.size() ||
            s->memberCount() != wanted.size())
            continue;
        QStringList ids;
        for (const Member &m : s->members())
            ids << m.id();
        ids.sort();
        if (ids == wanted)
            return channel(type, s->id());
    }
    return nullptr;
}

Channel *ChatClient::knownChannel(const QString &cid) const {
    return m_handles.value(cid);
}

QList<ChannelState *> ChatClient::channelStates() const {
    return m_states.values();
}

void ChatClient::registerHandle(Channel *channel) {
    const QString cid = channel->cid();
    if (!cid.isEmpty() && !m_handles.contains(cid))
        m_handles.insert(cid, channel);
}

ChannelState *ChatClient::ensureState(const ChannelData &data) {
    ChannelState *state = m_states.value(data.cid);
    if (!state) {
        state = new ChannelState(this, data, this);
        m_states.insert(data.cid, state);
    }
    return state;
}

void ChatClient::adoptState(ChannelState *state) {
    if (!state || state->cid().isEmpty() || m_states.contains(state->cid()))
        return;
    state->setParent(this);
    m_states.insert(state->cid(), state);
}

ChannelState *ChatClient::applyChannelState(const ChannelStateData &data, bool watched, const MessagePage &page) {
    ChannelState *state = ensureState(data.channel);
    state->applyQuery(data, page);
    if (watched)
        state->setWatched(true);
    for (const Member &m : data.members)
        m_state->updateUser(m.user);
    for (const Read &r : data.reads)
        m_state->updateUser(r.user);
    m_state->updateUsers(data.watchers);
    return state;
}

}  // namespace chatkit
