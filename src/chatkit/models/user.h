#pragma once
// A chat user as the service describes it, and the connected user's own record.

#include "chatkit/core/custom_data.h"
#include "chatkit/core/timestamp.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>

namespace chatkit {

struct User {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString image MEMBER image)
    Q_PROPERTY(bool online MEMBER online)
    Q_PROPERTY(bool banned MEMBER banned)
    Q_PROPERTY(bool shadowBanned MEMBER shadowBanned)
    Q_PROPERTY(QDateTime lastActive READ lastActiveTime)
    Q_PROPERTY(QDateTime createdAt READ createdAtTime)
    Q_PROPERTY(QStringList teams MEMBER teams)
    Q_PROPERTY(QVariantMap extraData READ extraDataMap)
    Q_PROPERTY(QString displayName READ displayName)

public:
    QString id;
    QString role;
    QString name;
    QString image;
    QString language;
    bool online = false;
    bool banned = false;
    bool shadowBanned = false;
    Timestamp createdAt = 0;
    Timestamp updatedAt = 0;
    Timestamp lastActive = 0;
    Timestamp deactivatedAt = 0;
    Timestamp deletedAt = 0;
    Timestamp banExpires = 0;
    QStringList teams;
    CustomData extraData;  // custom fields ("email", ...)

    QDateTime lastActiveTime() const { return toDateTime(lastActive); }
    QDateTime createdAtTime() const { return toDateTime(createdAt); }
    QVariantMap extraDataMap() const { return extraData.toVariantMap(); }
    // The name, or the id when the user has none.
    QString displayName() const { return name.isEmpty() ? id : name; }

    bool operator==(const User &other) const;
};

// Users are shared between the messages, members and reads that name them.
using UserPtr = std::shared_ptr<const User>;

struct Device {
    QString id;
    QString pushProvider;
    QString pushProviderName;
    Timestamp createdAt = 0;
};

struct UserMute {
    QString targetId;
    Timestamp createdAt = 0;
    Timestamp expires = 0;  // 0: no end
};

struct ChannelMute {
    QString cid;
    Timestamp createdAt = 0;
    Timestamp expires = 0;  // 0: no end
};

// The connected user: the user record plus what only its owner sees.
struct OwnUser : User {
    Q_GADGET
    Q_PROPERTY(int totalUnreadCount MEMBER totalUnreadCount)
    Q_PROPERTY(int unreadChannels MEMBER unreadChannels)

public:
    QList<Device> devices;
    QList<UserMute> mutes;
    QList<ChannelMute> channelMutes;
    QStringList blockedUserIds;
    int totalUnreadCount = 0;
    int unreadChannels = 0;
    int unreadThreads = 0;

    OwnUser() = default;
    explicit OwnUser(const User &user) : User(user) {}

    bool isChannelMuted(const QString &cid, Timestamp now) const;
    bool isUserMuted(const QString &userId, Timestamp now) const;
};

}  // namespace chatkit

Q_DECLARE_METATYPE(chatkit::User)
Q_DECLARE_METATYPE(chatkit::OwnUser)
