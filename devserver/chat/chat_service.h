#pragma once
// The chat service's operations, independent of HTTP: users kept in step with the
// account server, channels and members, messages and reactions, reads, bans and mutes.
// Every operation checks the caller's capabilities and sends the service's events.

#include "chat_fanout.h"
#include "context.h"

namespace dev::chat {

struct ChatSettings {
    qint64 healthCheckSeconds = 30;
    qint64 maxMessageLength = 5000;
};

class ChatService : public QObject {
    Q_OBJECT
public:
    ChatService(Context &context, const ChatSettings &settings);

    Context &context() { return m_ctx; }
    Store &store() { return m_store; }
    Sockets &sockets() { return m_sockets; }
    Render &render() { return m_render; }
    Fanout &fanout() { return m_fanout; }

    // Users
    void syncAccount(const AccountInfo &account);
    const UserRow &requireUser(const QString &id) const;
    // Saves a changed user and tells everyone who sees them (user.updated).
    void saveAndAnnounce(const UserRow &user);
    // Applies custom fields a client sent about itself. Strict (partial update): a
    // server-side field is refused; lenient (connect payload): it is skipped.
    void applyCustom(UserRow &user, const Json &set, const QStringList &unset, bool strict = true) const;

    // Channels
    static void checkType(const QString &type);
    // The id of the distinct channel of exactly these members ("!members-...").
    static QString distinctChannelId(QStringList members);
    const ChannelRow &requireChannel(const QString &cid) const;
    void requireReadable(const UserRow &user, const ChannelRow &channel) const;
    QStringList capabilities(const UserRow &user, const ChannelRow &channel) const;
    // The cid of the channel, made when missing. `id` empty: the distinct channel of
    // data.members.
    QString getOrCreate(const UserRow &creator, const QString &type, const QString &id, const Json &data);
    void addMembers(const UserRow &actor, const QString &cid, const Json &entries);
    void removeMembers(const UserRow &actor, const QString &cid, const QStringList &ids);
    void setRoles(const UserRow &actor, const QString &cid, const QList<QPair<QString, QString>> &roles);
    // Replaces (full update) or patches the channel's custom data and settings.
    void updateChannel(const UserRow &actor, const QString &cid, const Json &set, const QStringList &unset,
                       bool replaceCustom, const Json &message = nullptr);
    Json deleteChannel(const UserRow &actor, const QString &cid);
    Json truncateChannel(const UserRow &actor, const QString &cid, const Json &options);
    void setHidden(const UserRow &user, const QString &cid, bool hidden, bool clearHistory);
    Json markRead(const UserRow &user, const QString &cid, const QString &messageId, const QString &threadId);
    void markUnread(const UserRow &user, const QString &cid, const QString &messageId);
    void markAllRead(const UserRow &user);
    Json channelEvent(const UserRow &user, const QString &cid, const Json &event);

    // Messages (chat_service_messages.cpp)
    // system: a message that goes with a channel change (no send permission needed).
    // at: the creation time, for demo data written in the past.
    MessageRow sendMessage(const UserRow &actor, const QString &cid, const Json &request, bool system = false,
                           const QString &at = {});
    MessageRow updateMessage(const UserRow &actor, const QString &id, const Json &request);
    MessageRow patchMessage(const UserRow &actor, const QString &id, const Json &set, const QStringList &unset);
    MessageRow deleteMessage(const UserRow &actor, const QString &id, bool hard);
    MessageRow requireMessage(const QString &id, const UserRow &reader);
    Json sendReaction(const UserRow &actor, const QString &messageId, const Json &reaction, bool enforceUnique);
    Json deleteReaction(const UserRow &actor, const QString &messageId, const QString &type);

    // Moderation (chat_service_moderation.cpp)
    void ban(const UserRow &actor, const QString &targetId, const QString &cid, bool shadow,
             std::optional<qint64> timeoutMinutes, const QString &reason);
    void unban(const UserRow &actor, const QString &targetId, const QString &cid, bool shadowOnly);
    Json muteChannels(const UserRow &user, const QStringList &cids, std::optional<qint64> expirationMs);
    void unmuteChannels(const UserRow &user, const QStringList &cids);
    Json muteUsers(const UserRow &user, const QStringList &targets, std::optional<qint64> timeoutMinutes);
    void unmuteUsers(const UserRow &user, const QStringList &targets);

    // Test support
    void deleteUser(const QString &id);

private:
    // A user's first connection opened or last one closed.
    void onPresenceChanged(const QString &userId);
    void onWatching(const QString &cid, const QString &userId, bool started);
    void announceMessage(const char *type, const ChannelRow &channel, const MessageRow &message, Json extra = Json::object());
    // Sends a reaction event and gives the answer of the reaction call.
    Json announceReaction(const char *type, const UserRow &actor, const ChannelRow &channel, const MessageRow &message,
                          const ReactionRow &reaction);
    void notifyAdded(const ChannelRow &channel, const MemberRow &member);
    // member.added / updated / removed to the channel's watchers.
    void announceMember(const char *type, const ChannelRow &channel, Json member, const QString &userId);
    MemberRow newMember(const QString &cid, const QString &userId, const QString &role) const;
    void saveMessageEdit(const UserRow &actor, MessageRow &message, const QString &oldText);
    void applyPin(const UserRow &actor, const ChannelRow &channel, MessageRow &message, bool pinned, const Json &expires);
    void sendUserEvent(const QSet<QString> &recipients, const Json &event);

    Context &m_ctx;
    ChatSettings m_settings;
    Store m_store;
    Sockets m_sockets;
    Render m_render;
    Fanout m_fanout;
};

}  // namespace dev::chat
