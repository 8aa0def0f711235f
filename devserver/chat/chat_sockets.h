#pragma once
// The live WebSocket connections of the chat service: who is connected, which channels
// each connection watches, whose presence it follows, the heartbeat, and the test-only
// faults on outgoing frames (drop or delay the next N).

#include "http.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebSocket>

#include <deque>
#include <memory>
#include <vector>

namespace dev::chat {

class Sockets;

class Connection : public QObject {
    Q_OBJECT
public:
    Connection(Sockets &owner, std::unique_ptr<QWebSocket> socket, QString id, QString userId);
    ~Connection() override;

    const QString &id() const { return m_id; }
    const QString &userId() const { return m_userId; }
    QWebSocket *socket() const { return m_socket.get(); }
    const QSet<QString> &watching() const { return m_watching; }

    // Queues one text frame, honouring injected delays so frames keep their order.
    void send(const QByteArray &frame, int delayMs = 0);

private:
    friend class Sockets;
    void pump();

    Sockets &m_owner;
    std::unique_ptr<QWebSocket> m_socket;
    QString m_id, m_userId;
    QSet<QString> m_watching;     // cids
    QSet<QString> m_presenceOf;   // user ids
    std::deque<std::pair<QByteArray, int>> m_queue;
    bool m_waiting = false;
};

class Sockets : public QObject {
    Q_OBJECT
public:
    explicit Sockets(int healthCheckSeconds, QObject *parent = nullptr);
    ~Sockets() override;

    // Takes over an accepted socket for a user; the first frame is the caller's.
    Connection *add(std::unique_ptr<QWebSocket> socket, const QString &userId);
    Connection *connection(const QString &connectionId) const;
    QList<Connection *> connectionsOf(const QString &userId) const;
    QList<Connection *> all() const;
    bool online(const QString &userId) const { return m_byUser.contains(userId); }
    // Closes every connection of a user (code 1000 ends the SDK's retries; others reconnect).
    int drop(const QString &userId, int closeCode, bool abort);

    void watch(Connection *connection, const QString &cid);
    void stopWatching(Connection *connection, const QString &cid);
    void forgetChannel(const QString &cid);
    QList<Connection *> watchersOf(const QString &cid) const;
    QStringList watcherIds(const QString &cid) const;  // distinct users, in no order
    bool watching(const QString &userId, const QString &cid) const;

    void followPresence(Connection *connection, const QStringList &userIds);
    QList<Connection *> presenceFollowers(const QString &userId) const;

    // Sends one event; every outgoing event frame (the first health check of a connection
    // too) passes the injected frame faults.
    void send(Connection *connection, const Json &event);
    // The periodic health check and the answer to a client's ping: never faulted.
    void sendHeartbeat(Connection *connection);
    void sendRaw(Connection *connection, const QByteArray &frame);
    Json healthCheck(const Connection *connection) const;

    // Test faults: the next `count` frames to `userId` (any user when empty) are dropped,
    // or delayed by `delayMs`; heartbeats are not counted.
    void addFrameFault(const QString &userId, int count, bool drop, int delayMs);
    void clearFaults() { m_faults.clear(); }

signals:
    void userOnline(const QString &userId);
    void userOffline(const QString &userId);
    void watcherStarted(const QString &cid, const QString &userId);
    void watcherStopped(const QString &cid, const QString &userId);

private:
    friend class Connection;
    void remove(Connection *connection);
    void onText(Connection *connection, const QString &text);

    struct FrameFault {
        QString userId;
        int remaining;
        bool drop;
        int delayMs;
    };

    QHash<QString, Connection *> m_byId;
    QHash<QString, QList<Connection *>> m_byUser;
    QHash<QString, QSet<Connection *>> m_watchers;        // cid -> connections
    QHash<QString, QSet<Connection *>> m_presenceFollowers;  // user id -> connections
    std::vector<FrameFault> m_faults;
    QTimer m_heartbeat;
};

}  // namespace dev::chat
