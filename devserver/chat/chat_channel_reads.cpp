// Read states of channel members, and what clients read of channels: states, pages,
// unread counts, sync and pinned messages.

#include "chat_channels.h"

#include "chat_error.h"
#include "chat_input.h"
#include "chat_permissions.h"
#include "chat_queries.h"
#include "json_writer.h"
#include "util.h"

namespace dev::chat {

Json ChannelOps::markRead(const UserRow &user, const QString &cid, const QString &messageId, const QString &threadId) {
    const ChannelRow channel = requireChannel(cid);
    requireReadable(user, channel);
    Json event = m_fanout.channelEvent("message.read", channel);
    event["user"] = m_render.user(user);
    if (!channel.lastMessageAt.isEmpty())
        event["channel_last_message_at"] = s(channel.lastMessageAt);
    const MemberRow *existing = m_store.member(cid, user.id);
    if (!existing)
        return event;  // nothing to keep for a reader who is not a member
    requireCapability(capabilities(user, channel), "read-events", QStringLiteral("MarkRead"));
    if (!threadId.isEmpty()) {
        event["thread"] = Json{{"parent_message_id", s(threadId)}};
        m_fanout.toWatchers(cid, event);
        return event;
    }
    MemberRow member = *existing;
    member.lastRead = isoNow();
    if (!messageId.isEmpty())
        member.lastReadMessageId = messageId;
    else if (auto last = m_store.lastMessage(cid))
        member.lastReadMessageId = last->id;
    member.unreadMessages = 0;
    m_store.saveMember(member);
    event["created_at"] = s(member.lastRead);
    if (!member.lastReadMessageId.isEmpty())
        event["last_read_message_id"] = s(member.lastReadMessageId);
    m_fanout.toWatchers(cid, event);
    Json note = event;
    note["type"] = "notification.mark_read";
    note["channel"] = m_render.channelBase(channel);
    m_fanout.toUser(user.id, note, [this](const QString &id) {
        Json fields = m_fanout.unreadFields(id);
        fields["unread_threads"] = 0;
        return fields;
    });
    return event;
}

void ChannelOps::markUnread(const UserRow &user, const QString &cid, const QString &messageId) {
    const ChannelRow channel = requireChannel(cid);
    const MemberRow *existing = m_store.member(cid, user.id);
    if (!existing)
        throwNotAllowed(QStringLiteral("user %1 is not a member of channel %2").arg(user.id, cid));
    const auto message = m_store.message(messageId);
    if (!message || message->cid != cid)
        throwNotFound(QStringLiteral("message %1 does not exist").arg(messageId));
    MemberRow member = *existing;
    // Read up to just before the message: it and everything after it from others is unread.
    member.lastRead = isoTime(parseIsoTime(message->createdAt).addMSecs(-1));
    member.unreadMessages = m_store.countUnread(cid, user.id, member.lastRead);
    member.lastReadMessageId.clear();
    m_store.saveMember(member);
    Json event = m_fanout.channelEvent("notification.mark_unread", channel);
    event["user"] = m_render.user(user);
    event["first_unread_message_id"] = s(messageId);
    event["last_read_at"] = s(member.lastRead);
    event["unread_messages"] = member.unreadMessages;
    m_fanout.toUser(user.id, event, [this](const QString &id) { return m_fanout.unreadFields(id); });
}

void ChannelOps::markAllRead(const UserRow &user) {
    for (const QString &cid : m_store.channelsOf(user.id)) {
        const MemberRow *m = m_store.member(cid, user.id);
        if (m && m->unreadMessages > 0)
            markRead(user, cid, {}, {});
    }
}

void ChannelOps::onWatching(const QString &cid, const QString &userId, bool started) {
    const ChannelRow *channel = m_store.channel(cid);
    if (!channel)
        return;
    Json event = m_fanout.channelEvent(started ? "user.watching.start" : "user.watching.stop", *channel);
    event["user"] = m_render.user(userId);
    event["watcher_count"] = qint64(m_sockets.watcherIds(cid).size());
    m_fanout.toWatchers(cid, event);
}


void ChannelOps::stopWatching(Connection *connection, const QString &cid) {
    m_sockets.stopWatching(connection, cid);
}

void ChannelOps::follow(const QString &cid, Connection *watcher, Connection *follower) {
    if (watcher)
        m_sockets.watch(watcher, cid);
    if (follower)
        m_sockets.followPresence(follower, m_store.memberIds(cid));
}

Json ChannelOps::state(const UserRow &viewer, const QString &cid, const StateOptions &options, Connection *watcher,
                       Connection *follower) {
    const ChannelRow &channel = requireChannel(cid);
    follow(cid, watcher, follower);
    return m_render.channelState(channel, viewer, options);
}

Json ChannelOps::queryPage(const UserRow &viewer, const Json &filter, const std::vector<SortField> &sort, int offset,
                           int limit, const StateOptions &options, Connection *watcher, Connection *follower) {
    // Written as text straight away: the page is large and goes nowhere but to the wire.
    m_pageText.clear();
    m_pageText += '[';
    const Render::UserMemo memo(m_render);
    for (const ChannelRow *channel : queryChannels(m_parts, viewer, filter, sort, offset, limit)) {
        if (m_pageText.size() > 1)
            m_pageText += ',';
        follow(channel->cid, watcher, follower);
        m_render.writeChannelState(m_pageText, *channel, viewer, options);
    }
    m_pageText += ']';
    return rawJson(m_pageText);
}

Json ChannelOps::withMembers(const UserRow &viewer, const QString &cid) {
    Json members = Json::array();
    for (const MemberRow &m : m_store.members(cid))
        members.push_back(m_render.member(m));
    return Json{{"channel", m_render.channel(requireChannel(cid), viewer)}, {"members", std::move(members)}};
}

Json ChannelOps::unreadCounts(const UserRow &user) {
    Json channels = Json::array();
    QHash<QString, QPair<qint64, qint64>> byType;
    for (const QString &cid : m_store.channelsOf(user.id)) {
        const MemberRow *m = m_store.member(cid, user.id);
        const ChannelRow *c = m_store.channel(cid);
        if (!m || !c || m->unreadMessages == 0)
            continue;
        channels.push_back({{"channel_id", s(cid)}, {"unread_count", m->unreadMessages}, {"last_read", s(m->lastRead)}});
        auto &entry = byType[c->type];
        entry.first += 1;
        entry.second += m->unreadMessages;
    }
    Json types = Json::array();
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        types.push_back({{"channel_type", s(it.key())}, {"channel_count", it->first}, {"unread_count", it->second}});
    const Render::Totals totals = m_render.totals(user.id);
    return Json{{"total_unread_count", totals.messages}, {"total_unread_threads_count", 0},
                {"total_unread_count_by_team", Json::object()}, {"channels", std::move(channels)},
                {"channel_type", std::move(types)}, {"threads", Json::array()}};
}

Json ChannelOps::sync(const UserRow &user, const QStringList &cids, const QString &since) {
    QSet<QString> readable;
    Json inaccessible = Json::array();
    for (const QString &cid : cids) {
        const ChannelRow *c = m_store.channel(cid);
        if (c && canRead(m_store, user, *c))
            readable.insert(cid);
        else
            inaccessible.push_back(s(cid));
    }
    Json events = Json::array();
    for (const Json &event : m_fanout.eventsSince(readable, since))
        events.push_back(event);
    Json result{{"events", events}};
    if (!inaccessible.empty())
        result["inaccessible_cids"] = inaccessible;
    return result;
}

Json ChannelOps::pinnedMessages(const UserRow &viewer, const QString &cid, const Json &query) {
    requireReadable(viewer, requireChannel(cid));
    const int limit = boundedInt(query, "limit", 25, 300, "limit");
    return m_render.messages(m_store.pinnedMessages(cid, limit), viewer.id);
}

}  // namespace dev::chat
