/*
 * Builds the chat service by giving every operation group the shared parts, then routes outside
 * signals into them: hub account creation and update both resync the user, socket online and
 * offline changes update presence, and watch start and stop go to the channel operations. Members
 * are initialised in their header declaration order, so m_members and m_messages exist before
 * m_channels is handed references to them, and m_cdn is built after m_files.
 */
#include "chat_service.h"

namespace dev::chat {

ChatService::ChatService(Context &context, const ChatSettings &settings)
    : m_parts(context, settings), m_users(m_parts), m_members(m_parts), m_messages(m_parts),
      m_channels(m_parts, m_members, m_messages), m_moderation(m_parts), m_files(m_parts), m_connections(m_parts),
      m_search(m_parts), m_seedWriter(m_parts.store) {
    connect(&context.hub, &Hub::accountCreated, this, [this](const AccountInfo &account) { m_users.syncAccount(account); });
    connect(&context.hub, &Hub::accountUpdated, this, [this](const AccountInfo &account) { m_users.syncAccount(account); });
    Sockets *sockets = &m_parts.sockets;
    connect(sockets, &Sockets::userOnline, this, [this](const QString &id) { m_users.onPresenceChanged(id); });
    connect(sockets, &Sockets::userOffline, this, [this](const QString &id) { m_users.onPresenceChanged(id); });
    // Sockets emits these once per user, not per connection, so a second tab watching the same
    // channel reaches onWatching only once.
    connect(sockets, &Sockets::watcherStarted, this,
            [this](const QString &cid, const QString &id) { m_channels.onWatching(cid, id, true); });
    connect(sockets, &Sockets::watcherStopped, this,
            [this](const QString &cid, const QString &id) { m_channels.onWatching(cid, id, false); });
}

}  // namespace dev::chat
