#pragma once
// Delivers events over the WebSocket connections: to the watchers of a channel, to a
// user's own connections, to members who do not watch a channel; and keeps a short log
// of channel events for /sync.

#include "chat_render.h"

#include <deque>
#include <functional>

namespace dev::chat {

class Fanout {
public:
    Fanout(Store &store, Render &render, Sockets &sockets);

    // type, cid, channel_id, channel_type, channel_member_count, channel_custom, created_at.
    Json channelEvent(const char *type, const ChannelRow &channel) const;

    // Extra fields for one recipient (its unread totals, say), merged into the event.
    using Personal = std::function<Json(const QString &userId)>;
    // Sends to every connection that watches the channel, except users in `skip`.
    void toWatchers(const QString &cid, const Json &event, const Personal &personal = {},
                    const QSet<QString> &skip = {});
    void toUser(const QString &userId, const Json &event, const Personal &personal = {});
    // Members of the channel with no connection watching it.
    QStringList membersNotWatching(const QString &cid) const;
    // Unread totals of a user, as the "notification.*" and "message.new" events carry them.
    Json unreadFields(const QString &userId) const;

    // Channel events newer than `since` for the given channels, oldest first.
    std::vector<Json> eventsSince(const QSet<QString> &cids, const QString &since) const;

private:
    void deliver(const QList<Connection *> &connections, const Json &event, const Personal &personal,
                 const QSet<QString> &skip);
    void log(const Json &event);

    Store &m_store;
    Render &m_render;
    Sockets &m_sockets;
    std::deque<Json> m_log;
};

}  // namespace dev::chat
