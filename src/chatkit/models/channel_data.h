#pragma once
// A channel as the service describes it (the "channel" object), and a channel with its
// state (messages, members, reads) as queries return it.

#include "chatkit/core/custom_data.h"
#include "chatkit/core/timestamp.h"
#include "chatkit/models/member.h"
#include "chatkit/models/message.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace chatkit {

// Features of the channel's type. The defaults are those of a channel whose config the
// service did not send: every feature on, as the service's "messaging" type has them.
struct ChannelConfig {
    QString name;
    bool typingEvents = true;
    bool readEvents = true;
    bool connectEvents = true;
    bool search = true;
    bool reactions = true;
    bool replies = true;
    bool quotes = true;
    bool mutes = true;
    bool uploads = true;
    bool urlEnrichment = true;
    bool customEvents = true;
    bool pushNotifications = true;
    int maxMessageLength = 5000;
};

struct ChannelData {
    QString id;
    QString type;
    QString cid;
    Timestamp createdAt = 0;
    Timestamp updatedAt = 0;
    Timestamp lastMessageAt = 0;
    Timestamp deletedAt = 0;
    Timestamp truncatedAt = 0;
    std::optional<int> memberCount;
    std::optional<int> messageCount;
    bool frozen = false;
    bool disabled = false;
    std::optional<bool> hidden;
    std::optional<bool> muted;
    UserPtr createdBy;
    QString team;
    int cooldown = 0;
    std::optional<ChannelConfig> config;
    std::optional<QStringList> ownCapabilities;  // absent when the answer did not carry it
    CustomData extraData;                        // custom fields, "name" and "image" included

    QString name() const { return extraData.text("name").value_or(QString()); }
    QString image() const { return extraData.text("image").value_or(QString()); }
};

struct ChannelStateData {
    ChannelData channel;
    QList<Message> messages;  // oldest first
    QList<Message> pinnedMessages;
    QList<Member> members;
    std::optional<Member> membership;
    QList<Read> reads;
    std::optional<int> watcherCount;
    QList<UserPtr> watchers;
};

// "type:id" split in two; empty parts when the text has no colon.
std::pair<QString, QString> splitCid(const QString &cid);

}  // namespace chatkit
