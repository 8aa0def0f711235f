#pragma once
// Live WebSocket connections: accepting a signed-in client, finding a caller's own
// connection, and the faults and listings tests arrange and inspect.

#include "chat_parts.h"

namespace dev::chat {

class ConnectionOps : public ChatOps {
public:
    explicit ConnectionOps(ChatParts &parts);

    // Takes the socket of a client signed in as `user` and sends its first health check
    // with the connection id and "me".
    void accept(std::unique_ptr<QWebSocket> socket, const UserRow &user);
    // The caller's own live connection; code 46 for an id that is not one.
    Connection *own(const UserRow &user, const QString &connectionId) const;

    // Test support: closes every connection of a user, with the close code or by
    // dropping TCP; the next `count` frames to a user (anyone when empty) dropped or
    // delayed; the live connections (of one user, or all) with what they watch.
    int drop(const QString &userId, int closeCode, bool abort) { return m_sockets.drop(userId, closeCode, abort); }
    void addFrameFault(const QString &userId, int count, bool drop, int delayMs);
    void clearFaults() { m_sockets.clearFaults(); }
    Json list(const QString &userId) const;
};

}  // namespace dev::chat
