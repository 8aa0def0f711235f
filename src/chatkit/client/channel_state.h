#pragma once
// Everything the client holds about one channel: its data, members, messages (with the
// threads apart), read states, typing users, the current user's capabilities and
// membership. Kept current by query answers, by the socket's events and by the user's own
// actions; every part has a change signal for the views.

#include "chatkit/client/message_list.h"
#include "chatkit/client/options.h"
#include "chatkit/models/channel_data.h"
#include "chatkit/models/event.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <unordered_map>

namespace chatkit {

class ChatClient;

class ChannelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString cid READ cid NOTIFY channelChanged)
    Q_PROPERTY(QString type READ type NOTIFY channelChanged)
    Q_PROPERTY(QString id READ id NOTIFY channelChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString image READ image NOTIFY imageChanged)
    Q_PROPERTY(QVariantMap extraData READ extraDataMap NOTIFY extraDataChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY membersChanged)
    Q_PROPERTY(QVariantList members READ memberList NOTIFY membersChanged)
    Q_PROPERTY(bool muted READ isMuted NOTIFY mutedChanged)
    Q_PROPERTY(bool distinct READ isDistinct NOTIFY channelChanged)
    Q_PROPERTY(bool hidden READ isHidden NOTIFY channelChanged)
    Q_PROPERTY(bool frozen READ isFrozen NOTIFY channelChanged)
    Q_PROPERTY(QDateTime lastMessageAt READ lastMessageTime NOTIFY channelChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY readsChanged)
    Q_PROPERTY(QVariant lastMessage READ lastMessageVariant NOTIFY messagesChanged)
    Q_PROPERTY(QStringList ownCapabilities READ ownCapabilities NOTIFY ownCapabilitiesChanged)
    Q_PROPERTY(bool isMember READ isMember NOTIFY membershipChanged)
    Q_PROPERTY(QVariant membership READ membershipVariant NOTIFY membershipChanged)
    Q_PROPERTY(int watcherCount READ watcherCount NOTIFY watcherCountChanged)
    Q_PROPERTY(QVariantList typingUsers READ typingUserList NOTIFY typingChanged)
    Q_PROPERTY(bool hasOlderMessages READ hasOlderMessages NOTIFY messageWindowChanged)
    Q_PROPERTY(bool hasNewerMessages READ hasNewerMessages NOTIFY messageWindowChanged)

public:
    ChannelState(ChatClient *client, ChannelData data, QObject *parent = nullptr);

    ChatClient *client() const { return m_client; }
    const ChannelData &data() const { return m_data; }
    QString cid() const { return m_data.cid; }
    QString type() const { return m_data.type; }
    QString id() const { return m_data.id; }
    QString name() const { return m_data.name(); }
    QString image() const { return m_data.image(); }
    const CustomData &extraData() const { return m_data.extraData; }
    QVariantMap extraDataMap() const { return m_data.extraData.toVariantMap(); }
    // The service's member count, or the number of loaded members when it sent none.
    int memberCount() const { return m_data.memberCount.value_or(static_cast<int>(m_members.size())); }
    bool isDistinct() const { return m_data.id.startsWith(QLatin1String("!members")); }
    bool isHidden() const { return m_data.hidden.value_or(false); }
    bool isFrozen() const { return m_data.frozen; }
    bool isMuted() const { return m_muted; }
    Timestamp lastMessageAt() const { return m_data.lastMessageAt; }
    QDateTime lastMessageTime() const { return toDateTime(m_data.lastMessageAt); }
    const ChannelConfig &config() const;

    // Members in the service's order.
    const QList<Member> &members() const { return m_members; }
    QVariantList memberList() const;
    const Member *member(const QString &userId) const;
    const std::optional<Member> &membership() const { return m_membership; }
    bool isMember() const { return m_membership.has_value(); }
    QVariant membershipVariant() const;

    // The channel's own list of messages (thread replies only when also sent to it).
    const MessageList &messages() const { return m_messages; }
    // Replies of one thread, oldest first (only those loaded or received).
    const MessageList *thread(const QString &parentId) const;
    const QList<Message> &pinnedMessages() const { return m_pinned; }
    // The loaded messages are one unbroken run of the channel's history; these tell
    // whether the service holds more before or after it. New messages of others stay out
    // of the list while newer ones are missing (they would leave a gap).
    bool hasOlderMessages() const { return m_hasOlder; }
    bool hasNewerMessages() const { return m_hasNewer; }
    // The newest message of the channel's list, when any.
    const Message *lastMessage() const;
    // The newest loaded message that the service has (local sends come last, whatever
    // their time); where the next page of newer messages starts.
    const Message *lastDeliveredMessage() const;
    QVariant lastMessageVariant() const;
    // A message of the channel or of a thread; `at`, its creation time, when known.
    const Message *findMessage(const QString &id, Timestamp at = 0) const;

    const QList<Read> &reads() const { return m_reads; }
    const Read *read(const QString &userId) const;
    // The current user's unread messages here.
    int unreadCount() const;
    int watcherCount() const { return m_watcherCount; }
    QList<UserPtr> typingUsers() const;
    QVariantList typingUserList() const;

    // The current user's capabilities here. The list is the state's own: a program may
    // edit it (then call ownCapabilitiesEdited()) and every reader sees the change.
    QStringList &ownCapabilities() { return m_ownCapabilities; }
    const QStringList &ownCapabilities() const { return m_ownCapabilities; }
    Q_INVOKABLE bool hasCapability(const QString &capability) const { return m_ownCapabilities.contains(capability); }
    void ownCapabilitiesEdited() { emit ownCapabilitiesChanged(); }

    // Set while the current socket receives this channel's events.
    bool isWatched() const { return m_watched; }
    void setWatched(bool watched) { m_watched = watched; }

    // --- updates (the client and channel handles call these) ---

    // Merges a query answer. Messages are merged by id; members replaced when the answer
    // holds them all (else merged); reads merged by user.
    // `page` says where its messages belong (see MessagePage).
    void applyQuery(const ChannelStateData &state, const MessagePage &page = {});
    void applyChannelData(ChannelData data);
    void handleEvent(const Event &event);
    // A message of this channel (new, sent, updated or failed locally); returns true when new.
    bool upsertMessage(const Message &message);
    void removeMessage(const QString &id);
    // A message the service has accepted from this client: counted like a new message
    // unless the socket's event for it came first.
    bool addSentMessage(const Message &message);
    void setThreadReplies(const QString &parentId, const QList<Message> &replies);
    void upsertMembers(const QList<Member> &members);
    // The whole member list at once (every page of a large group loaded).
    void replaceMembers(const QList<Member> &members);
    void removeMembers(const QStringList &userIds);
    void setMuted(bool muted);
    void markReadLocally();
    // Replaces every reference to a user whose record changed.
    void replaceUser(const UserPtr &user);

signals:
    void channelChanged();
    void nameChanged();
    void imageChanged();
    void extraDataChanged();
    void membersChanged();
    void membershipChanged();
    void messagesChanged();
    // Fine-grained changes of the channel's own list, for list models.
    void messageInserted(int row);
    // Rows first..last were inserted at once (a page of messages).
    void messagesInserted(int first, int last);
    void messageUpdated(int row);
    void messageRemoved(int row);
    // The list was replaced (a jump to another part of the history, a truncation).
    void messagesReset();
    void messageWindowChanged();
    void threadChanged(const QString &parentId);
    void pinnedMessagesChanged();
    void readsChanged();
    void mutedChanged();
    void ownCapabilitiesChanged();
    void watcherCountChanged();
    void typingChanged();
    // The channel was deleted on the service (or the user lost it).
    void deleted();

private:
    void reindexMembers();
    void setData(ChannelData data, bool keepAbsent);
    void applyMessageChange(const MessageList::Change &change);
    void mergePage(QList<Message> page, const MessagePage &kind);
    void mergeRuns(const QList<Message> &page);
    void replaceWindow(const QList<Message> &page);
    bool continuesWindow(const QList<Message> &newestPage) const;
    bool staysOutOfWindow(const Message &message) const;
    void setWindowFlags(bool older, bool newer);
    bool upsertInto(MessageList &list, const Message &message, bool isMainList);
    void onMessageNew(const Event &event);
    void afterNewMessage(const Message &message);
    void onMessageUpdated(const Event &event, bool deleted);
    void onReaction(const Event &event);
    void onMessageRead(const Event &event);
    void onTyping(const Event &event);
    void onMemberEvent(const Event &event);
    void onBan(const Event &event, bool banned);
    void onTruncated(const Event &event);
    void updateMembership(const Member &member);
    void refreshMuted();
    Read &readOf(const UserPtr &user);
    Read *findRead(const QString &userId);
    QString currentUserId() const;
    void expireTyping();

    ChatClient *m_client;
    ChannelData m_data;
    QList<Member> m_members;
    QHash<QString, qsizetype> m_memberRows;  // user id -> row of m_members
    std::optional<Member> m_membership;
    MessageList m_messages;
    std::unordered_map<QString, MessageList> m_threads;
    QList<Message> m_pinned;
    QList<Read> m_reads;
    QHash<QString, qsizetype> m_readRows;  // user id -> row of m_reads
    int m_watcherCount = 0;
    QStringList m_ownCapabilities;
    bool m_muted = false;
    bool m_watched = false;
    bool m_hasOlder = true;
    bool m_hasNewer = false;
    std::optional<Message> m_newestOutside;  // the newest message while it is not loaded
    struct Typing {
        UserPtr user;
        Timestamp until;
        QString parentId;
    };
    QHash<QString, Typing> m_typing;
    QTimer *m_typingTimer = nullptr;

    friend class ChannelRegistry;
};

}  // namespace chatkit
