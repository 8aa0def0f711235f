/*
 * One struct carries the fields of every event type, and which of them are set depends on `type`,
 * compared by string against the EventType constants. Optional members tell a missing value from a
 * zero or false one, so a consumer should overwrite its own state only when they hold a value. The
 * Q_GADGET properties expose the type, channel parts, user and message to Qt's meta-object system.
 * The user and message are turned into QVariants on each read, and they come out invalid when the
 * event has none.
 */
#pragma once
// An event pushed by the service over the socket (or made locally for connection
// changes). Fields absent from the frame stay empty; types the kit does not know are
// delivered to listeners of that type and otherwise ignored.

#include "chatkit/models/channel_data.h"
#include "chatkit/models/member.h"
#include "chatkit/models/message.h"
#include "chatkit/models/reaction.h"
#include "chatkit/models/user.h"

#include <QMetaType>

#include <optional>

namespace chatkit {

struct Event {
    Q_GADGET
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString cid MEMBER cid)
    Q_PROPERTY(QString channelType MEMBER channelType)
    Q_PROPERTY(QString channelId MEMBER channelId)
    Q_PROPERTY(QVariant user READ userVariant)
    Q_PROPERTY(QVariant message READ messageVariant)

public:
    QString type;
    QString cid;
    QString channelType;
    QString channelId;
    // 0 when the frame carries no time.
    Timestamp createdAt = 0;
    QString connectionId;
    // Null when the event names no user; userVariant then yields an invalid QVariant.
    UserPtr user;
    // The connected user's full record, with mutes and unread counts, set only when the frame
    // includes it.
    std::optional<OwnUser> me;
    std::optional<Message> message;
    QString messageId;
    std::optional<Member> member;
    std::optional<ChannelData> channel;
    std::optional<Reaction> reaction;
    // Left empty rather than 0 when absent, so a present count of 0 can still reset a counter.
    std::optional<int> watcherCount;
    std::optional<int> memberCount;
    std::optional<int> totalUnreadCount;
    std::optional<int> unreadChannels;
    std::optional<int> unreadCount;
    // Plain flags default to false, so an absent flag reads the same as a false one.
    bool hardDelete = false;
    bool shadow = false;
    bool clearHistory = false;
    std::optional<bool> online;  // connection.changed (made locally)
    QString parentId;
    QString lastReadMessageId;
    QString threadId;
    QString reason;
    // 0 when the event has no expiration.
    Timestamp expiration = 0;
    UserPtr createdBy;
    CustomData channelCustom;  // "channel_custom": the channel's custom fields

    // False for an empty cid and for "*": "messaging:general" gives true.
    bool hasChannel() const { return !cid.isEmpty() && cid != QLatin1String("*"); }
    // QVariant::fromValue copies the pointed-to User, so the variant outlives the shared pointer.
    QVariant userVariant() const { return user ? QVariant::fromValue(*user) : QVariant(); }
    QVariant messageVariant() const { return message ? QVariant::fromValue(*message) : QVariant(); }
};

// Event types the kit acts on.
namespace EventType {
// inline variables give one shared instance per constant across all translation units, compared
// against Event::type.
inline const QString HealthCheck = QStringLiteral("health.check");
inline const QString MessageNew = QStringLiteral("message.new");
inline const QString MessageUpdated = QStringLiteral("message.updated");
inline const QString MessageDeleted = QStringLiteral("message.deleted");
inline const QString MessageRead = QStringLiteral("message.read");
inline const QString ReactionNew = QStringLiteral("reaction.new");
inline const QString ReactionUpdated = QStringLiteral("reaction.updated");
inline const QString ReactionDeleted = QStringLiteral("reaction.deleted");
inline const QString TypingStart = QStringLiteral("typing.start");
inline const QString TypingStop = QStringLiteral("typing.stop");
inline const QString MemberAdded = QStringLiteral("member.added");
inline const QString MemberUpdated = QStringLiteral("member.updated");
inline const QString MemberRemoved = QStringLiteral("member.removed");
inline const QString ChannelUpdated = QStringLiteral("channel.updated");
inline const QString ChannelDeleted = QStringLiteral("channel.deleted");
inline const QString ChannelTruncated = QStringLiteral("channel.truncated");
inline const QString ChannelHidden = QStringLiteral("channel.hidden");
inline const QString ChannelVisible = QStringLiteral("channel.visible");
inline const QString NotificationMessageNew = QStringLiteral("notification.message_new");
inline const QString NotificationAddedToChannel = QStringLiteral("notification.added_to_channel");
inline const QString NotificationRemovedFromChannel = QStringLiteral("notification.removed_from_channel");
inline const QString NotificationMarkRead = QStringLiteral("notification.mark_read");
inline const QString NotificationChannelDeleted = QStringLiteral("notification.channel_deleted");
inline const QString NotificationChannelMutesUpdated = QStringLiteral("notification.channel_mutes_updated");
inline const QString NotificationMutesUpdated = QStringLiteral("notification.mutes_updated");
inline const QString UserPresenceChanged = QStringLiteral("user.presence.changed");
inline const QString UserUpdated = QStringLiteral("user.updated");
inline const QString UserBanned = QStringLiteral("user.banned");
inline const QString UserUnbanned = QStringLiteral("user.unbanned");
inline const QString UserWatchingStart = QStringLiteral("user.watching.start");
inline const QString UserWatchingStop = QStringLiteral("user.watching.stop");
// Made by the client, never on the wire.
inline const QString ConnectionChanged = QStringLiteral("connection.changed");
inline const QString ConnectionRecovered = QStringLiteral("connection.recovered");
}  // namespace EventType

}  // namespace chatkit

// Lets an Event be held in a QVariant.
Q_DECLARE_METATYPE(chatkit::Event)
