/*
 * Keeps the current user's socket open and reopens it after drops. begin stores the token and
 * starts a new generation; open creates a SocketConnection, waits for its first event and routes
 * later frames to the event router. Drops and failed opens schedule back-off retries on a
 * single-shot timer, and each successful reconnect runs recovery. Coroutines compare the
 * generation they captured with the current one after every await, so work started before a later
 * begin or end stops quietly. m_wanted, m_paused and m_disposed gate every reconnect path; a
 * refusal by the service clears m_wanted and emits signInRequired.
 */
#include "chatkit/client/client_connection.h"

#include "chatkit/client/client_context.h"
#include "chatkit/transport/api_client.h"
#include "chatkit/transport/backoff.h"
#include "chatkit/transport/socket_connection.h"

#include <QNetworkInformation>

#include <optional>

namespace chatkit {

namespace {
constexpr int kTokenExpired = 40;  // the service's code for an expired token
}  // namespace

ClientConnection::ClientConnection(ClientContext &context) : m_context(context) {
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { reconnect(); });
    // A drop starts this timer, and a successful open stops it, so a reconnect within 5 seconds
    // never announces the client offline.
    m_offlineNotice.setSingleShot(true);
    m_offlineNotice.setInterval(5000);
    connect(&m_offlineNotice, &QTimer::timeout, this, [this] { announceOnline(false); });

    // Reuses a loaded network backend or loads one with reachability. Without a backend, only the
    // back-off timer reconnects.
    if (QNetworkInformation::instance() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) { onNetworkReachability(static_cast<int>(r)); });
    }
}

ClientConnection::~ClientConnection() {
    m_wanted = false;
    if (m_socket)
        delete m_socket.data();
}

// Must come before open. It returns the new generation and resets the failure count, so the first
// retry uses the shortest delay.
quint64 ClientConnection::begin(const QString &userId, const QString &token, Json userDetails) {
    m_token = token;
    m_userDetails = std::move(userDetails);
    m_context.api.setUser(userId, token);
    m_wanted = true;
    m_paused = false;
    m_failures = 0;
    return ++m_generation;
}

QCoro::Task<OwnUser> ClientConnection::open() {
    const quint64 generation = m_generation;
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    dropSocket();
    setState(State::Connecting);

    SocketSettings settings;
    settings.baseUrl = client.options().baseUrl;
    settings.apiKey = m_context.api.apiKey();
    settings.token = m_token;
    settings.userId = client.currentUserId();
    settings.userDetails = m_userDetails;
    settings.connectTimeout = client.options().connectTimeout;
    settings.log = &client.log();
    // A child of the client, where the program looks for its sockets.
    auto *socket = new SocketConnection(settings, m_context.decoder, &client);
    m_socket = socket;
    EventRouter *events = &m_context.events;
    connect(socket, &SocketConnection::frameReceived, this, [events](const QByteArray &frame) { events->handleFrame(frame); });
    connect(socket, &SocketConnection::dropped, this, &ClientConnection::onSocketDropped);

    Event first;
    std::optional<ChatError> failure;
    try {
        first = co_await socket->open();
    } catch (const ChatError &e) {
        failure = e;
    }
    // A stale attempt rethrows without side effects. Errors other than the WebSocket kind schedule
    // a retry. WebSocket-kind errors are the service's answers, so they are either renewed or
    // refused.
    if (failure) {
        socket->deleteLater();
        if (!self || generation != m_generation)
            throw *failure;
        m_socket = nullptr;
        if (failure->kind() != ChatError::Kind::WebSocket) {
            qCWarning(client.log()) << "connecting failed:" << failure->message();
            scheduleReconnect();
            throw *failure;
        }
        // An expired token is renewed once and the connect tried again with it, so that
        // whoever waits for this connect learns how it really ended.
        if (failure->code() == kTokenExpired && client.options().tokenProvider && m_renewals == 0) {
            // m_renewals is reset only after a successful open, so a second expiry before that is
            // refused instead of renewed again. When renewal fails, renewToken has already refused
            // or found the attempt stale.
            ++m_renewals;
            const bool renewed = co_await renewToken();
            if (renewed && self && generation == m_generation && m_wanted)
                co_return co_await open();
            throw *failure;
        }
        refuse(*failure);
        throw *failure;
    }
    // Another open may have replaced the socket while this one waited; the later attempt owns the
    // connection.
    if (!self || generation != m_generation || m_socket != socket) {
        socket->deleteLater();
        throw ChatError(ChatError::Kind::Cancelled, QStringLiteral("disconnected while connecting"));
    }
    m_failures = 0;
    m_renewals = 0;
    m_reconnectTimer.stop();
    m_offlineNotice.stop();
    // The connection id is set before the state turns Connected and before the first event is
    // routed, so anything reacting to either already sees it.
    m_context.api.setConnectionId(first.connectionId);
    setState(State::Connected);
    m_context.events.handleEvent(first);
    announceOnline(true);
    co_return *client.currentUser();
}

void ClientConnection::refuse(const ChatError &error) {
    // The service refused this user or token: retrying with it cannot help.
    qCWarning(m_context.client.log()) << "the chat service refused the connection:" << error.message();
    // With m_wanted false, scheduleReconnect and reconnect do nothing until begin sets it again.
    m_wanted = false;
    setState(State::Disconnected);
    emit m_context.client.signInRequired(error);
}

QCoro::Task<bool> ClientConnection::renewToken() {
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    const quint64 generation = m_generation;
    const QString userId = client.currentUserId();
    std::shared_ptr<TokenProvider> provider = client.options().tokenProvider;
    qCInfo(client.log()) << "the chat token expired; asking for a fresh one";
    QString fresh;
    try {
        // A provider exception is only logged. It leaves the token empty, which is refused below
        // like an empty answer.
        fresh = co_await provider->token(userId);
    } catch (const std::exception &e) {
        if (self)
            qCWarning(client.log()) << "no fresh chat token:" << e.what();
    }
    if (!self || generation != m_generation || !m_wanted)
        co_return false;
    if (fresh.isEmpty()) {
        refuse(ChatError(ChatError::Kind::WebSocket, QStringLiteral("the chat token expired"), kTokenExpired));
        co_return false;
    }
    // The fresh token serves the next socket open and the REST calls alike.
    m_token = fresh;
    m_context.api.setUser(userId, fresh);
    co_return true;
}

void ClientConnection::announceOnline(bool online) {
    // A synthetic event that goes through the same router as the socket's events.
    Event e;
    e.type = EventType::ConnectionChanged;
    e.online = online;
    e.createdAt = nowTimestamp();
    m_context.events.handleEvent(e);
}

void ClientConnection::onSocketDropped(int code) {
    auto *socket = qobject_cast<SocketConnection *>(sender());
    // Drops from sockets that are no longer current are ignored.
    if (!socket || socket != m_socket)
        return;
    qCInfo(m_context.client.log()) << "lost the chat socket (" << code << "), reconnecting";
    m_context.recovery.markLost();
    m_socket = nullptr;
    socket->deleteLater();
    m_context.api.setConnectionId({});
    // The state becomes Connecting rather than Disconnected because a retry follows; recovery was
    // marked so that the next successful reconnect catches up.
    setState(State::Connecting);
    m_offlineNotice.start();
    if (m_wanted)
        scheduleReconnect();
}

void ClientConnection::scheduleReconnect() {
    if (!m_wanted || m_disposed || m_paused)
        return;
    ++m_failures;
    // The delay grows with the number of consecutive failures since the last success.
    const auto delay = reconnectDelay(m_failures);
    qCInfo(m_context.client.log()) << "reconnecting in" << delay.count() << "ms";
    m_reconnectTimer.start(delay);
}

QCoro::Task<> ClientConnection::reconnect() {
    // Returns when a socket exists, so the timer and the reachability handler cannot open two
    // sockets at once.
    if (!m_wanted || m_disposed || m_paused || m_socket)
        co_return;
    QPointer<ChatClient> self(&m_context.client);
    const quint64 generation = m_generation;
    try {
        co_await open();
    } catch (const ChatError &) {
        co_return;  // open() scheduled the next attempt (or gave up on a refusal)
    }
    if (!self || generation != m_generation)
        co_return;
    // Recovery runs only here, after a reopen, and never after an open started directly.
    co_await m_context.recovery.recover();
}

void ClientConnection::pause() {
    if (!m_wanted || m_disposed || m_paused)
        return;
    qCInfo(m_context.client.log()) << "closing the chat socket while the program is away";
    m_paused = true;
    // m_wanted stays true. markLost ensures that resume's reconnect recovers what was missed while
    // closed.
    m_context.recovery.markLost();
    close();
}

void ClientConnection::resume() {
    if (!m_paused)
        return;
    m_paused = false;
    m_failures = 0;
    // Started without awaiting; a failed attempt schedules its own retry.
    reconnect();
}

void ClientConnection::onNetworkReachability(int reachability) {
    if (static_cast<QNetworkInformation::Reachability>(reachability) != QNetworkInformation::Reachability::Online)
        return;
    // Only a client that wants a connection and has none retries, and it retries at once with the
    // failure count reset.
    if (m_wanted && !m_socket && m_state != State::Connected) {
        // The network is back: try now rather than after the back-off.
        m_reconnectTimer.stop();
        m_failures = 0;
        reconnect();
    }
}

void ClientConnection::end(bool dispose) {
    // The new generation makes an in-flight open or renewToken see itself as stale. m_disposed is
    // never cleared by begin, so a disposed connection never reconnects.
    ++m_generation;
    m_wanted = false;
    m_paused = false;
    close();
    m_token.clear();
    if (dispose)
        m_disposed = true;
}

void ClientConnection::close() {
    m_reconnectTimer.stop();
    m_offlineNotice.stop();
    dropSocket();
    m_context.api.setConnectionId({});
    setState(State::Disconnected);
}

void ClientConnection::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    emit m_context.client.connectionStateChanged();
}

void ClientConnection::dropSocket() {
    if (!m_socket)
        return;
    SocketConnection *socket = m_socket;
    m_socket = nullptr;
    // Disconnecting first keeps close() from reaching onSocketDropped and scheduling a retry.
    // deleteLater allows this to run from inside one of the socket's own signals.
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
}

}  // namespace chatkit
