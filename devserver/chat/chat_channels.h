#pragma once
// Channels: made on first query, updated, truncated, hidden, deleted; read states,
// client events, and the channel pages, unread counts and sync that clients read.

#include "chat_filter.h"
#include "chat_parts.h"

namespace dev::chat {

class MemberOps;
class MessageOps;

class ChannelOps : public ChatOps {
public:
    ChannelOps(ChatParts &parts, MemberOps &members, MessageOps &messages);

    using ChatOps::capabilities;
    using ChatOps::requireChannel;
    using ChatOps::requireReadable;
    static void checkType(const QString &type);
    // The id of the distinct channel of exactly these members ("!members-...").
    static QString distinctChannelId(QStringList members);

    // The cid of the channel, made when missing. `id` empty: the distinct channel of
    // data.members.
    QString getOrCreate(const UserRow &creator, const QString &type, const QString &id, const Json &data);
    // Replaces (full update) or patches the channel's custom data and settings.
    void updateChannel(const UserRow &actor, const QString &cid, const Json &set, const QStringList &unset,
                       bool replaceCustom, const Json &message = nullptr);
    Json deleteChannel(const UserRow &actor, const QString &cid);
    Json truncateChannel(const UserRow &actor, const QString &cid, const Json &options);
    void setHidden(const UserRow &user, const QString &cid, bool hidden, bool clearHistory);
    Json channelEvent(const UserRow &user, const QString &cid, const Json &event);

    // Reads (chat_channel_reads.cpp)
    Json markRead(const UserRow &user, const QString &cid, const QString &messageId, const QString &threadId);
    void markUnread(const UserRow &user, const QString &cid, const QString &messageId);
    void markAllRead(const UserRow &user);
    // The channel's state as the viewer sees it; `watcher` starts watching the channel,
    // `follower` follows its members' presence (either may be null).
    Json state(const UserRow &viewer, const QString &cid, const StateOptions &options, Connection *watcher,
               Connection *follower);
    // A page of the channels the viewer may read that match the filter, each as state();
    // the list comes as JSON text (rawJson), ready for the answer.
    Json queryPage(const UserRow &viewer, const Json &filter, const std::vector<SortField> &sort, int offset, int limit,
                   const StateOptions &options, Connection *watcher, Connection *follower);
    // {"channel", "members"}, as the update calls answer.
    Json withMembers(const UserRow &viewer, const QString &cid);
    // Unread counts of the user: totals, by channel and by channel type.
    Json unreadCounts(const UserRow &user);
    // The events of the readable channels since a time; {"events", "inaccessible_cids"?}.
    Json sync(const UserRow &user, const QStringList &cids, const QString &since);
    // Pinned messages of a channel the viewer may read; the query's "limit" bounds them.
    Json pinnedMessages(const UserRow &viewer, const QString &cid, const Json &query);
    void stopWatching(Connection *connection, const QString &cid);
    // user.watching.start / stop to the channel's watchers.
    void onWatching(const QString &cid, const QString &userId, bool started);

private:
    // Starts watching the channel and following its members' presence (either may be null).
    void follow(const QString &cid, Connection *watcher, Connection *follower);

    MemberOps &m_members;
    MessageOps &m_messages;
    std::string m_pageText;  // reused: pages are about a megabyte
};

}  // namespace dev::chat
