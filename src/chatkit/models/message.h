#pragma once
// A chat message as the service describes it, plus its local sending state.
//
// Memory: a channel may hold tens of thousands of messages, so a message keeps only what
// nearly every message has; mentions, reactions, quotes, pins and translations live in a
// shared MessageDetails block that plain messages do not allocate, and the text is kept
// as UTF-8.

#include "chatkit/core/custom_data.h"
#include "chatkit/core/timestamp.h"
#include "chatkit/models/attachment.h"
#include "chatkit/models/reaction.h"
#include "chatkit/models/user.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QVariantList>

#include <memory>

namespace chatkit {

struct Message;
using MessagePtr = std::shared_ptr<const Message>;

// The parts of a message that most messages lack.
struct MessageDetails {
    QList<UserPtr> mentionedUsers;
    QList<Reaction> latestReactions;
    QList<Reaction> ownReactions;
    QHash<QString, int> reactionCounts;
    QHash<QString, int> reactionScores;
    QString quotedMessageId;
    MessagePtr quotedMessage;
    QList<UserPtr> threadParticipants;
    Timestamp pinnedAt = 0;
    UserPtr pinnedBy;
    Timestamp pinExpires = 0;
    Timestamp deletedAt = 0;
    Timestamp textUpdatedAt = 0;  // when the text was last edited; 0 when never
    CustomData i18n;  // translations: {"language": "en", "fr_text": ...}
    bool mentionedHere = false;
    bool mentionedChannel = false;

    // Takes the reactions summary (latest, counts, scores) of a fresher copy.
    void takeReactionSummary(const MessageDetails &fresher) {
        latestReactions = fresher.latestReactions;
        reactionCounts = fresher.reactionCounts;
        reactionScores = fresher.reactionScores;
    }
};

struct Message {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString cid MEMBER cid)
    Q_PROPERTY(QString parentId MEMBER parentId)
    Q_PROPERTY(QString quotedMessageId READ quotedMessageId)
    Q_PROPERTY(bool showInChannel MEMBER showInChannel)
    Q_PROPERTY(bool pinned MEMBER pinned)
    Q_PROPERTY(bool silent MEMBER silent)
    Q_PROPERTY(bool shadowed MEMBER shadowed)
    Q_PROPERTY(int replyCount MEMBER replyCount)
    Q_PROPERTY(QVariant user READ userVariant)
    Q_PROPERTY(QDateTime createdAt READ createdAtTime)
    Q_PROPERTY(QDateTime updatedAt READ updatedAtTime)
    Q_PROPERTY(QVariantList attachments READ attachmentList)
    Q_PROPERTY(QVariantList mentionedUsers READ mentionedUserList)
    Q_PROPERTY(QVariantMap reactionCounts READ reactionCountMap)
    Q_PROPERTY(QVariantMap extraData READ extraDataMap)
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(bool isDeleted READ isDeleted)

public:
    // Where a message stands on this device. Messages from the service are Sent.
    enum class Status : quint8 { Sent, Sending, Updating, Deleting, Failed, FailedUpdate, FailedDelete };
    Q_ENUM(Status)

    QString id;
    QString type;  // regular, reply, system, ephemeral, error, deleted
    QString cid;
    UserPtr user;
    QList<Attachment> attachments;
    QString parentId;
    Timestamp createdAt = 0;
    Timestamp updatedAt = 0;
    int replyCount = 0;
    bool showInChannel = false;
    bool pinned = false;
    bool silent = false;
    bool shadowed = false;
    Status status = Status::Sent;
    CustomData extraData;  // custom fields ("fe_shadowed", "rawText", ...)

    QString text() const { return QString::fromUtf8(m_text); }
    const QByteArray &textUtf8() const { return m_text; }
    void setText(const QString &text) { m_text = text.toUtf8(); }
    void setTextUtf8(QByteArray text) { m_text = std::move(text); }

    // Mentions, reactions, quote, thread participants, pin, deletion time, translations.
    const MessageDetails &details() const;
    // The same for writing (a private copy when shared).
    MessageDetails &editDetails();

    bool isDeleted() const { return type == QLatin1String("deleted") || details().deletedAt != 0; }
    bool isThreadReply() const { return !parentId.isEmpty(); }
    // Shown in the channel's main list: not a thread reply, unless also sent to the channel.
    bool showsInChannel() const { return parentId.isEmpty() || showInChannel; }
    QString userId() const { return user ? user->id : QString(); }
    QString quotedMessageId() const { return details().quotedMessageId; }

    QVariant userVariant() const { return user ? QVariant::fromValue(*user) : QVariant(); }
    QDateTime createdAtTime() const { return toDateTime(createdAt); }
    QDateTime updatedAtTime() const { return toDateTime(updatedAt); }
    QVariantList attachmentList() const;
    QVariantList mentionedUserList() const;
    QVariantMap reactionCountMap() const;
    QVariantMap extraDataMap() const { return extraData.toVariantMap(); }

private:
    QByteArray m_text;
    std::shared_ptr<const MessageDetails> m_details;
};

}  // namespace chatkit

Q_DECLARE_METATYPE(chatkit::Message)
