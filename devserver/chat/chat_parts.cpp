/*
 * Builds the shared chat state and gives the operation classes their common lookups. ChatParts
 * constructs its members in declaration order (store, sockets, render, fanout), so each one may
 * take those before it. ChatOps keeps references to every part. Its require helpers throw
 * not-found or not-allowed instead of returning null.
 */
#include "chat_parts.h"

#include "chat_error.h"
#include "chat_permissions.h"

namespace dev::chat {

// The health check interval is narrowed to int for Sockets.
ChatParts::ChatParts(Context &context, const ChatSettings &chatSettings)
    : ctx(context), settings(chatSettings), store(context.db), sockets(int(chatSettings.healthCheckSeconds)),
      render(store, sockets, context.server), fanout(store, render, sockets) {}

ChatOps::ChatOps(ChatParts &parts)
    : m_parts(parts), m_ctx(parts.ctx), m_settings(parts.settings), m_store(parts.store), m_sockets(parts.sockets),
      m_render(parts.render), m_fanout(parts.fanout) {}

// The reference points into the store, so it stays valid only while the store keeps that row.
const UserRow &ChatOps::requireUser(const QString &id) const {
    const UserRow *user = m_store.user(id);
    if (!user)
        throwNotFound(QStringLiteral("user %1 does not exist").arg(id));
    return *user;
}

const ChannelRow &ChatOps::requireChannel(const QString &cid) const {
    const ChannelRow *channel = m_store.channel(cid);
    if (!channel)
        throwNotFound(QStringLiteral("channel \"%1\" does not exist").arg(cid));
    return *channel;
}

void ChatOps::requireReadable(const UserRow &user, const ChannelRow &channel) const {
    // The message names GetOrCreateChannel whatever operation called this.
    if (!canRead(m_store, user, channel))
        throwNotAllowed(QStringLiteral("GetOrCreateChannel failed with error: \"user %1 is not allowed to read channel %2\"")
                            .arg(user.id, channel.cid));
}

QStringList ChatOps::capabilities(const UserRow &user, const ChannelRow &channel) const {
    return ownCapabilities(m_store, user, channel);
}

// One event per recipient; because recipients is a set, no user gets the same event twice.
void ChatOps::sendUserEvent(const QSet<QString> &recipients, const Json &event) {
    for (const QString &id : recipients)
        m_fanout.toUser(id, event);
}

}  // namespace dev::chat
