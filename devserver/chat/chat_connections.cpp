#include "chat_connections.h"

#include "chat_error.h"

namespace dev::chat {

ConnectionOps::ConnectionOps(ChatParts &parts) : ChatOps(parts) {}

void ConnectionOps::accept(std::unique_ptr<QWebSocket> socket, const UserRow &user) {
    Connection *connection = m_sockets.add(std::move(socket), user.id);
    Json first = m_sockets.healthCheck(connection);
    first["me"] = m_render.ownUser(user);
    m_sockets.send(connection, first);
}

Connection *ConnectionOps::own(const UserRow &user, const QString &connectionId) const {
    Connection *c = m_sockets.connection(connectionId);
    if (!c || c->userId() != user.id)
        throw ChatError(code::ConnectionNotFound, 400, QStringLiteral("connection_id %1 was not found").arg(connectionId));
    return c;
}

void ConnectionOps::addFrameFault(const QString &userId, int count, bool drop, int delayMs) {
    m_sockets.addFrameFault(userId, count, drop, delayMs);
}

Json ConnectionOps::list(const QString &userId) const {
    Json list = Json::array();
    for (Connection *c : m_sockets.all()) {
        if (!userId.isEmpty() && c->userId() != userId)
            continue;
        Json watching = Json::array();
        for (const QString &cid : c->watching())
            watching.push_back(cid.toStdString());
        list.push_back({{"connection_id", c->id().toStdString()}, {"user_id", c->userId().toStdString()},
                        {"watching", watching}});
    }
    return list;
}

}  // namespace dev::chat
