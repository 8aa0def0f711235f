/*
 * Member and Read are value types exposed through Q_GADGET properties. Both refer to their user by
 * a shared UserPtr, and each variant getter copies that user into the QVariant or returns an
 * invalid one when the pointer is null.
 */
#pragma once
// A member of a channel, and a member's read state in it.

#include "chatkit/core/custom_data.h"
#include "chatkit/core/timestamp.h"
#include "chatkit/models/user.h"

#include <QMetaType>

namespace chatkit {

struct Member {
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QVariant user READ userVariant)
    Q_PROPERTY(QString channelRole MEMBER channelRole)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(bool banned MEMBER banned)
    Q_PROPERTY(bool shadowBanned MEMBER shadowBanned)
    Q_PROPERTY(bool isModerator MEMBER isModerator)
    Q_PROPERTY(QVariantMap extraData READ extraDataMap)

public:
    QString userId;
    // May be null; userId then identifies the member, and id() prefers userId when both are set.
    UserPtr user;
    QString channelRole;  // channel_member, channel_moderator, owner, ...
    QString role;         // older form: member, moderator, owner, admin
    bool banned = false;
    bool shadowBanned = false;
    // 0 when no ban end is set.
    Timestamp banExpires = 0;
    bool isModerator = false;
    bool invited = false;
    bool notificationsMuted = false;
    Timestamp createdAt = 0;
    Timestamp updatedAt = 0;
    CustomData extraData;

    // The member's user id, from the record or from its user.
    QString id() const { return !userId.isEmpty() ? userId : (user ? user->id : QString()); }
    QVariant userVariant() const { return user ? QVariant::fromValue(*user) : QVariant(); }
    QVariantMap extraDataMap() const { return extraData.toVariantMap(); }
};

struct Read {
    Q_GADGET
    Q_PROPERTY(QVariant user READ userVariant)
    Q_PROPERTY(QDateTime lastRead READ lastReadTime)
    Q_PROPERTY(int unreadMessages MEMBER unreadMessages)
    Q_PROPERTY(QString lastReadMessageId MEMBER lastReadMessageId)

public:
    UserPtr user;
    // 0 when nothing has been read; lastReadTime then returns an invalid QDateTime.
    Timestamp lastRead = 0;
    int unreadMessages = 0;
    QString lastReadMessageId;

    // Read has no id of its own, so a null user gives an empty id.
    QString userId() const { return user ? user->id : QString(); }
    QVariant userVariant() const { return user ? QVariant::fromValue(*user) : QVariant(); }
    QDateTime lastReadTime() const { return toDateTime(lastRead); }
};

}  // namespace chatkit

// Lets QVariant::fromValue hold these structs, as the properties of other types need.
Q_DECLARE_METATYPE(chatkit::Member)
Q_DECLARE_METATYPE(chatkit::Read)
