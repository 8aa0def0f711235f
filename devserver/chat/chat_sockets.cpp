/*
 * Tracks live WebSocket connections, indexed by id and by user, along with per-channel watcher
 * sets and per-user presence followers. Online and offline signals fire only when a user's first
 * connection arrives or the last one leaves, and watcherStarted fires only for the first of a
 * user's connections to watch a channel. Event frames go through sendRaw, which may drop or delay
 * them by consuming a test fault, and then through Connection::send, which queues them so that a
 * delayed frame holds back the frames behind it. remove() runs on disconnect or drop, unlinks the
 * connection from every index and then schedules its deletion.
 */
#include "chat_sockets.h"

#include "chat_input.h"
#include "json_writer.h"
#include "util.h"

namespace dev::chat {

Connection::Connection(Sockets &owner, std::unique_ptr<QWebSocket> socket, QString id, QString userId)
    : m_owner(owner), m_socket(std::move(socket)), m_id(std::move(id)), m_userId(std::move(userId)) {}

Connection::~Connection() {
    if (m_socket) {
        // Cuts the socket's signals to this connection, which are the lambdas installed in
        // Sockets::add, so they cannot call into Sockets while the connection is being torn down.
        m_socket->disconnect(this);
        m_socket.release()->deleteLater();
    }
}

void Connection::send(const QByteArray &frame, int delayMs) {
    m_queue.emplace_back(frame, delayMs);
    pump();
}

// Sends queued frames in order until one carries a delay. Example: queue [A 0, B 200, C 0] sends
// A, then starts a 200 ms timer for B, and C waits behind it; when the timer fires, B and then C
// go out.
void Connection::pump() {
    while (!m_waiting && !m_queue.empty()) {
        auto &front = m_queue.front();
        if (front.second > 0) {
            // Hold this frame, and every later one behind it, for the injected delay.
            m_waiting = true;
            // std::exchange zeroes B's delay, so the pump resumed by the timer sends B at once
            // instead of waiting a second time.
            QTimer::singleShot(std::exchange(front.second, 0), this, [this] {
                m_waiting = false;
                pump();
            });
            return;
        }
        m_socket->sendTextMessage(QString::fromUtf8(front.first));
        m_queue.pop_front();
    }
}

Sockets::Sockets(int healthCheckSeconds, QObject *parent) : QObject(parent) {
    // A setting of zero or less still gives a 1000 ms heartbeat rather than a timer that fires
    // continuously.
    m_heartbeat.setInterval(std::max(1, healthCheckSeconds) * 1000);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        for (Connection *c : all())
            sendHeartbeat(c);
    });
    m_heartbeat.start();
}

Sockets::~Sockets() {
    const auto connections = m_byId.values();
    // The maps are cleared before deleting, so any remove() reached during teardown finds the id
    // missing and returns early.
    m_byId.clear();
    m_byUser.clear();
    qDeleteAll(connections);
}

Connection *Sockets::add(std::unique_ptr<QWebSocket> socket, const QString &userId) {
    const QString id = newUuid();
    QWebSocket *raw = socket.get();
    // Clients only send small pings; a huge frame is refused by the socket itself.
    raw->setMaxAllowedIncomingMessageSize(64 * 1024);
    raw->setMaxAllowedIncomingFrameSize(64 * 1024);
    auto *connection = new Connection(*this, std::move(socket), id, userId);
    m_byId.insert(id, connection);
    // This is checked before the append, so only a user's first connection emits userOnline.
    const bool first = !m_byUser.contains(userId);
    m_byUser[userId].append(connection);
    connect(raw, &QWebSocket::textMessageReceived, connection,
            [this, connection](const QString &text) { onText(connection, text); });
    // The connection is the context object, so once it is deleted this lambda never runs; a
    // disconnect that arrives after drop() already removed it stops at the m_byId check.
    connect(raw, &QWebSocket::disconnected, connection, [this, connection] { remove(connection); });
    if (first)
        emit userOnline(userId);
    return connection;
}

Connection *Sockets::connection(const QString &connectionId) const {
    return m_byId.value(connectionId);
}

QList<Connection *> Sockets::connectionsOf(const QString &userId) const {
    return m_byUser.value(userId);
}

QList<Connection *> Sockets::all() const {
    return m_byId.values();
}

int Sockets::drop(const QString &userId, int closeCode, bool abort) {
    // Iterates a copy because remove() edits m_byUser during the loop; the return value is the
    // number of connections closed, which is 0 for an unknown user.
    const QList<Connection *> connections = connectionsOf(userId);
    for (Connection *c : connections) {
        if (abort)
            c->socket()->abort();
        else
            c->socket()->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode),
                               QStringLiteral("connection dropped by the test server"));
        remove(c);
    }
    return int(connections.size());
}

void Sockets::remove(Connection *connection) {
    // Makes removal idempotent: both drop() and the socket's disconnected signal can reach here
    // for the same connection.
    if (!m_byId.remove(connection->id()))
        return;
    const QString userId = connection->userId();
    for (const QString &cid : std::as_const(connection->m_watching)) {
        m_watchers[cid].remove(connection);
        if (!watching(userId, cid))
            emit watcherStopped(cid, userId);
    }
    for (const QString &followed : std::as_const(connection->m_presenceOf))
        m_presenceFollowers[followed].remove(connection);
    auto &mine = m_byUser[userId];
    mine.removeAll(connection);
    // The user's entry is removed once it empties, which keeps online() and the first-connection
    // test in add() accurate.
    if (mine.isEmpty()) {
        m_byUser.remove(userId);
        emit userOffline(userId);
    }
    connection->deleteLater();
}

// Only health-check pings get an answer (a heartbeat sent outside the faults); any other client
// text is ignored.
void Sockets::onText(Connection *connection, const QString &text) {
    if (isHealthCheck(text))
        sendHeartbeat(connection);
}

Json Sockets::healthCheck(const Connection *connection) const {
    return Json{{"type", "health.check"}, {"connection_id", connection->id().toStdString()}, {"cid", "*"},
                {"created_at", isoNow().toStdString()}};
}

void Sockets::watch(Connection *connection, const QString &cid) {
    // Evaluated before the insert, so the second connection of a user watching the same cid emits
    // nothing.
    const bool first = !watching(connection->userId(), cid);
    connection->m_watching.insert(cid);
    m_watchers[cid].insert(connection);
    if (first)
        emit watcherStarted(cid, connection->userId());
}

void Sockets::stopWatching(Connection *connection, const QString &cid) {
    // Returns early when this connection was not watching; otherwise the removal has already
    // happened, so watching() checks only the user's other connections.
    if (!connection->m_watching.remove(cid))
        return;
    m_watchers[cid].remove(connection);
    if (!watching(connection->userId(), cid))
        emit watcherStopped(cid, connection->userId());
}

// Unlinks every watcher of the channel without emitting watcherStopped.
void Sockets::forgetChannel(const QString &cid) {
    for (Connection *c : m_watchers.value(cid))
        c->m_watching.remove(cid);
    m_watchers.remove(cid);
}

QList<Connection *> Sockets::watchersOf(const QString &cid) const {
    return m_watchers.value(cid).values();
}

QStringList Sockets::watcherIds(const QString &cid) const {
    QSet<QString> ids;
    // A set, so a user with several watching connections appears once.
    for (Connection *c : m_watchers.value(cid))
        ids.insert(c->userId());
    return ids.values();
}

bool Sockets::watching(const QString &userId, const QString &cid) const {
    for (Connection *c : m_byUser.value(userId))
        if (c->m_watching.contains(cid))
            return true;
    return false;
}

// Both indexes are sets, so following the same user twice adds nothing; these links are undone
// only when the connection is removed.
void Sockets::followPresence(Connection *connection, const QStringList &userIds) {
    for (const QString &id : userIds) {
        connection->m_presenceOf.insert(id);
        m_presenceFollowers[id].insert(connection);
    }
}

QList<Connection *> Sockets::presenceFollowers(const QString &userId) const {
    return m_presenceFollowers.value(userId).values();
}

void Sockets::send(Connection *connection, const Json &event) {
    sendRaw(connection, QByteArray::fromStdString(serializeJson(event)));
}

void Sockets::sendHeartbeat(Connection *connection) {
    // Past the injected faults: a heartbeat (every second in tests) must never take the
    // fault meant for the frame a test watches.
    connection->send(QByteArray::fromStdString(serializeJson(healthCheck(connection))));
}

void Sockets::sendRaw(Connection *connection, const QByteArray &frame) {
    // The first fault matching this user (an empty userId matches anyone) consumes one count.
    // Example: two drop faults on user u drop u's next two frames, and the third is sent normally.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->userId.isEmpty() && it->userId != connection->userId())
            continue;
        // Copied before a possible erase, so drop and delayMs stay readable after the fault is
        // gone.
        const FrameFault fault = *it;
        if (--it->remaining <= 0)
            m_faults.erase(it);
        if (fault.drop)
            return;
        connection->send(frame, fault.delayMs);
        return;
    }
    connection->send(frame);
}

void Sockets::addFrameFault(const QString &userId, int count, bool drop, int delayMs) {
    // A count of zero or less adds nothing.
    if (count > 0)
        m_faults.push_back({userId, count, drop, delayMs});
}

}  // namespace dev::chat
