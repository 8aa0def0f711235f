/*
 * Keeps the messages waiting for the service in a hash by id and mirrors each add and remove to
 * the offline writer when one is set. resend gathers the entries held in memory and in the store
 * and sends them oldest first through channel handles. It stops as soon as the client is gone or
 * disconnected; a failed send is logged and the loop goes on with the next message.
 */
#include "chatkit/client/outbox.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"

#include <algorithm>

namespace chatkit {

void Outbox::add(const Message &message) {
    // insert replaces an entry with the same id, so adding a message again keeps one copy.
    m_messages.insert(message.id, message);
    if (OfflineWriter *writer = m_context.offline.writer())
        writer->outboxAdd(message);
}

void Outbox::remove(const QString &messageId) {
    m_messages.remove(messageId);
    if (OfflineWriter *writer = m_context.offline.writer())
        writer->outboxRemove(messageId);
}

QCoro::Task<> Outbox::resend() {
    ChatClient &client = m_context.client;
    QPointer<ChatClient> self(&client);
    // Entries in memory win over the store's for the same id, since a store entry is only added
    // when its id is missing.
    QHash<QString, Message> pending = m_messages;
    if (PersistenceClient *store = m_context.offline.store(); store && store->isConnected()) {
        try {
            for (const Message &m : co_await store->outbox())
                if (!pending.contains(m.id))
                    pending.insert(m.id, m);
        } catch (const std::exception &e) {
            qCWarning(client.log()) << "reading the outbox failed:" << e.what();
        }
        if (!self)
            co_return;
    }
    QList<Message> ordered = pending.values();
    std::sort(ordered.begin(), ordered.end(),
              [](const Message &a, const Message &b) { return a.createdAt < b.createdAt; });
    for (const Message &m : ordered) {
        if (!self || !client.isConnected())
            co_return;
        const auto [type, id] = splitCid(m.cid);
        if (type.isEmpty())
            continue;
        Channel *handle = m_context.channels.channel(type, id, CustomData());
        try {
            co_await handle->sendMessage(m);
        } catch (const ChatError &e) {
            if (self)
                qCWarning(client.log()) << "sending a waiting message failed:" << e.message();
        }
    }
}

}  // namespace chatkit
