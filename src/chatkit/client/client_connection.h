#pragma once
// A client's socket: opening it for the connected user, the health of the connection,
// reconnecting with back-off after a drop (then recovering the held channels), pausing
// while the program is away, and the connection state the client publishes.

#include "chatkit/client/chat_client.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace chatkit {

class ClientContext;
class SocketConnection;

class ClientConnection : public QObject {
public:
    using State = ChatClient::ConnectionState;

    explicit ClientConnection(ClientContext &context);
    ~ClientConnection() override;

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    bool wanted() const { return m_wanted; }
    bool paused() const { return m_paused; }
    bool disposed() const { return m_disposed; }
    // Bumped by each connect and disconnect: a task that sees another one stops.
    quint64 generation() const { return m_generation; }

    // Wants a connection of this user with this token from now on (for every reconnect);
    // returns the generation of this connect.
    quint64 begin(const QString &userId, const QString &token, Json userDetails);
    // Opens the socket and completes with the connected user once the service greeted
    // it. A refusal by the service stops the reconnects; other failures schedule one.
    QCoro::Task<OwnUser> open();
    // Closes the socket and forgets the token; nothing reconnects. `dispose`: for good.
    void end(bool dispose = false);

    void pause();
    void resume();

private:
    void onSocketDropped(int code);
    // The service refused the connection for good: no reconnect, and a sign-in is asked for.
    // (A token that expired is first renewed once through the options' provider: see open().)
    void refuse(const ChatError &error);
    // Asks the options' provider for a fresh token and takes it; false (after refuse())
    // when none came.
    QCoro::Task<bool> renewToken();
    void scheduleReconnect();
    QCoro::Task<> reconnect();
    void onNetworkReachability(int reachability);
    void setState(State state);
    void dropSocket();
    // Closes the socket with no reconnect pending: Disconnected.
    void close();
    // connection.changed with `online`, as the service's events are handled.
    void announceOnline(bool online);

    ClientContext &m_context;
    QPointer<SocketConnection> m_socket;
    State m_state = State::Disconnected;
    bool m_wanted = false;
    bool m_paused = false;
    bool m_disposed = false;
    int m_failures = 0;
    int m_renewals = 0;  // token renewals since the last successful connect
    quint64 m_generation = 0;
    QString m_token;
    Json m_userDetails;
    QTimer m_reconnectTimer;
    QTimer m_offlineNotice;  // connection.changed(online: false) after 5 s unhealthy
};

}  // namespace chatkit
