#pragma once
// The chat service's data in SQLite. Users, channels, members, bans and mutes are few and
// read on every request and event, so they are also held in memory (written through);
// messages, reactions, devices and files are read from SQLite when needed.

#include "chat_records.h"
#include "database.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace dev::chat {

class Store {
public:
    explicit Store(Database &db);

    Database &db() { return m_db; }

    // Users
    const UserRow *user(const QString &id) const;
    std::vector<const UserRow *> users() const;
    void saveUser(const UserRow &user);
    void deleteUser(const QString &id);

    // Channels
    const ChannelRow *channel(const QString &cid) const;
    std::vector<const ChannelRow *> channels() const;
    void saveChannel(const ChannelRow &channel);
    void deleteChannel(const QString &cid);

    // Members, in the order they joined
    const std::vector<MemberRow> &members(const QString &cid) const;
    const MemberRow *member(const QString &cid, const QString &userId) const;
    QStringList memberIds(const QString &cid) const;
    QList<QString> channelsOf(const QString &userId) const;
    void saveMember(const MemberRow &member);
    void removeMember(const QString &cid, const QString &userId);
    // One more unread message for each of these members, in one statement.
    void addUnread(const QString &cid, const QStringList &userIds);

    // Channel bans (app-wide bans live on the user)
    const ChannelBan *channelBan(const QString &cid, const QString &userId) const;
    void saveChannelBan(const ChannelBan &ban);
    void removeChannelBan(const QString &cid, const QString &userId);

    // Mutes: of channels (target = cid) and of users (target = user id); expired ones are
    // left out.
    std::vector<Mute> channelMutes(const QString &userId) const;
    std::vector<Mute> userMutes(const QString &userId) const;
    bool channelMuted(const QString &userId, const QString &cid) const;
    void saveChannelMute(const Mute &mute);
    void removeChannelMute(const QString &userId, const QString &cid);
    void saveUserMute(const Mute &mute);
    void removeUserMute(const QString &userId, const QString &target);

    // Messages
    std::optional<MessageRow> message(const QString &id);
    void insertMessage(MessageRow &message);  // sets seq
    void updateMessage(const MessageRow &message);
    void hardDeleteMessage(const QString &id);  // with its replies and reactions
    // A page of the channel's messages (thread replies only when shown in the channel),
    // oldest first, after `notBefore` (truncation or hidden history) when given.
    std::vector<MessageRow> channelMessages(const QString &cid, const MessagePage &page, const QString &notBefore = {});
    std::vector<MessageRow> replies(const QString &parentId, const MessagePage &page);
    std::vector<MessageRow> pinnedMessages(const QString &cid, int limit);
    // Every message of the given channels that is not deleted, for search.
    std::vector<MessageRow> searchableMessages(const QStringList &cids);
    // Channel messages newer than a time, from others, that count as unread.
    qint64 countUnread(const QString &cid, const QString &userId, const QString &since);
    std::optional<MessageRow> lastMessage(const QString &cid);
    QStringList threadParticipants(const QString &parentId);
    void truncate(const QString &cid, const QString &before, bool hard);

    // Reactions
    std::vector<ReactionRow> reactions(const QString &messageId, int limit = -1, int offset = 0);
    // Every reaction of these messages, newest first, by message id: one query for a page.
    QHash<QString, std::vector<ReactionRow>> reactionsOf(const QStringList &messageIds);
    std::vector<ReactionRow> reactionsBy(const QString &messageId, const QString &userId);
    void saveReaction(const ReactionRow &reaction);
    void removeReaction(const QString &messageId, const QString &userId, const QString &type);
    void removeReactionsBy(const QString &messageId, const QString &userId);

    // Devices
    std::vector<DeviceRow> devices(const QString &userId);
    std::optional<DeviceRow> device(const QString &id);
    void saveDevice(const DeviceRow &device);
    void removeDevice(const QString &id);

    // Uploaded files
    void saveFile(const FileRow &file);
    std::optional<FileRow> file(const QString &id);
    void removeFile(const QString &id);

private:
    void migrate();
    void load();
    static MessageRow readMessage(const QSqlQuery &q);
    std::vector<MessageRow> selectMessages(const QString &sql, const QVariantList &binds);
    struct MessageKey {
        QString createdAt;
        qint64 seq;
    };
    MessageKey keyOf(const QString &messageId);
    std::vector<MessageRow> page(const QString &where, QVariantList binds, const MessagePage &page);

    Database &m_db;
    QHash<QString, UserRow> m_users;
    QHash<QString, ChannelRow> m_channels;
    QHash<QString, std::vector<MemberRow>> m_members;  // by cid
    QHash<QString, QSet<QString>> m_memberships;       // user id -> cids
    QHash<QString, ChannelBan> m_bans;                 // key cid + '\n' + user id
    QHash<QString, std::vector<Mute>> m_channelMutes;  // by user id
    QHash<QString, std::vector<Mute>> m_userMutes;     // by user id
};

QString jsonText(const Json &value);
Json parseJson(const QString &text, Json fallback);

}  // namespace dev::chat
