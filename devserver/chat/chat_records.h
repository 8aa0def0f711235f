#pragma once
// Records of the chat service as the devserver keeps them. Custom data of users,
// channels, members and messages stays as a JSON object that is flattened onto the
// record on the wire.

#include "http.h"

#include <QString>
#include <QStringList>

namespace dev::chat {

// A text as the JSON values of the records and the wire take it (UTF-8).
inline std::string s(const QString &text) {
    return text.toStdString();
}

struct UserRow {
    QString id;
    QString role = QStringLiteral("user");
    Json custom = Json::object();  // name, image, email, ...
    Json teams = Json::array();
    QString language;
    bool banned = false;
    bool shadowBanned = false;
    QString banExpires;
    bool invisible = false;
    QString createdAt, updatedAt, lastActive;
};

struct ChannelRow {
    QString cid, type, id;
    Json custom = Json::object();  // name, image, public, joinLink, description, ...
    QString createdBy;
    QString team;
    bool distinct = false;  // id derived from the member list
    bool frozen = false;
    bool disabled = false;
    qint64 cooldown = 0;
    QString createdAt, updatedAt, lastMessageAt, truncatedAt;
};

struct MemberRow {
    QString cid, userId;
    QString channelRole = QStringLiteral("channel_member");
    Json custom = Json::object();
    bool hidden = false;
    QString hideMessagesBefore;
    QString lastRead;
    QString lastReadMessageId;
    qint64 unreadMessages = 0;
    QString createdAt, updatedAt;
};

struct ChannelBan {
    QString cid, userId;
    bool shadow = false;
    QString reason, expires, createdBy, createdAt;
};

struct Mute {
    QString userId;
    QString target;  // a cid for channel mutes, a user id for user mutes
    QString expires, createdAt, updatedAt;
};

struct MessageRow {
    qint64 seq = 0;  // insertion order; pages and cursors use it
    QString id, cid, userId;
    QString type = QStringLiteral("regular");
    QString text;
    QString parentId;
    bool showInChannel = false;
    QString quotedMessageId;
    Json attachments = Json::array();
    Json mentionedUsers = Json::array();  // user ids
    Json custom = Json::object();
    bool pinned = false;
    QString pinnedAt, pinnedBy, pinExpires;
    bool silent = false;
    bool shadowed = false;
    qint64 replyCount = 0;
    qint64 deletedReplyCount = 0;
    QString createdAt, updatedAt, deletedAt, textUpdatedAt;
};

struct ReactionRow {
    QString messageId, userId, type;
    qint64 score = 1;
    Json custom = Json::object();
    QString createdAt, updatedAt;
};

struct DeviceRow {
    QString id, userId, pushProvider, pushProviderName, createdAt;
};

struct FileRow {
    QString id, cid, userId, kind, name, contentType, createdAt;
    QByteArray data;
};

// Which page of a message list to read (the "messages" object of a channel query and
// the query of thread replies). Cursors name message ids.
struct MessagePage {
    int limit = 25;
    QString idLt, idLte, idGt, idGte, idAround;
    QString createdBefore, createdBeforeOrEqual, createdAfter, createdAfterOrEqual, createdAround;
};

}  // namespace dev::chat
