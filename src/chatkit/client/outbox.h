#pragma once
// Messages waiting for the service: each stays here (and in the offline store, which keeps
// them across runs) from its first send until the service accepted or refused it, and is
// sent again after every (re)connect.

#include "chatkit/models/message.h"

#include <QCoroTask>
#include <QHash>

namespace chatkit {

class ClientContext;

class Outbox {
public:
    explicit Outbox(ClientContext &context) : m_context(context) {}

    void add(const Message &message);
    void remove(const QString &messageId);
    // Forgets what waits in memory; the store keeps it for the user's next session.
    void clear() { m_messages.clear(); }
    int size() const { return m_messages.size(); }

    // Sends again, oldest first, what waits here and in the store, while connected.
    QCoro::Task<> resend();

private:
    ClientContext &m_context;
    QHash<QString, Message> m_messages;
};

}  // namespace chatkit
