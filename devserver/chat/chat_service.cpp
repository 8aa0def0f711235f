#include "chat_service.h"

#include "chat_error.h"
#include "chat_input.h"
#include "chat_permissions.h"
#include "util.h"

#include <QCryptographicHash>

#include <set>

namespace dev::chat {

namespace {

std::string s(const QString &text) {
    return text.toStdString();
}

// Keys of channel data that are settings or derived values, never custom data.
const std::set<std::string> kChannelReserved = {
    "cid", "id", "type", "config", "created_by", "created_by_id", "member_count", "created_at", "updated_at",
    "last_message_at", "own_capabilities", "members", "frozen", "disabled", "team", "cooldown", "invites",
    "filter_tags", "config_overrides", "truncated_at", "deleted_at", "hidden", "muted", "distinct"};

// Keys of a user that clients cannot set on themselves.
const std::set<std::string> kUserReserved = {
    "id", "role", "banned", "shadow_banned", "online", "created_at", "updated_at", "last_active", "teams",
    "deactivated_at", "deleted_at", "devices", "mutes", "channel_mutes", "invisible", "language",
    "total_unread_count", "unread_count", "unread_channels", "blocked_user_ids", "teams_role",
    "revoke_tokens_issued_before", "privacy_settings", "push_notifications"};

}  // namespace

ChatService::ChatService(Context &context, const ChatSettings &settings)
    : m_ctx(context), m_settings(settings), m_store(context.db), m_sockets(int(settings.healthCheckSeconds)),
      m_render(m_store, m_sockets, context.server), m_fanout(m_store, m_render, m_sockets) {
    connect(&m_ctx.hub, &Hub::accountCreated, this, &ChatService::syncAccount);
    connect(&m_ctx.hub, &Hub::accountUpdated, this, &ChatService::syncAccount);
    connect(&m_sockets, &Sockets::userOnline, this, &ChatService::onPresenceChanged);
    connect(&m_sockets, &Sockets::userOffline, this, &ChatService::onPresenceChanged);
    connect(&m_sockets, &Sockets::watcherStarted, this, [this](const QString &cid, const QString &id) { onWatching(cid, id, true); });
    connect(&m_sockets, &Sockets::watcherStopped, this, [this](const QString &cid, const QString &id) { onWatching(cid, id, false); });
}

// ---- users

void ChatService::syncAccount(const AccountInfo &account) {
    const UserRow *existing = m_store.user(account.userId);
    UserRow user = existing ? *existing : UserRow{};
    const QString now = isoNow();
    if (!existing) {
        user.id = account.userId;
        user.createdAt = now;
    }
    user.role = account.role.isEmpty() ? QStringLiteral("user") : account.role;
    const bool assistant = account.userId == m_ctx.config.helpAssistantId;
    user.custom["name"] = s(assistant ? m_ctx.config.helpAssistantName : account.username);
    user.custom["email"] = s(account.email);
    user.updatedAt = now;
    if (existing)
        saveAndAnnounce(user);
    else
        m_store.saveUser(user);
}

const UserRow &ChatService::requireUser(const QString &id) const {
    const UserRow *user = m_store.user(id);
    if (!user)
        throwNotFound(QStringLiteral("user %1 does not exist").arg(id));
    return *user;
}

void ChatService::applyCustom(UserRow &user, const Json &set, const QStringList &unset, bool strict) const {
    if (set.is_object()) {
        for (const auto &[key, value] : set.items()) {
            if (kUserReserved.count(key) && !strict)
                continue;
            if (kUserReserved.count(key))
                throwNotAllowed(QStringLiteral("UpdateUser failed with error: \"field %1 can only be set server-side\"")
                                    .arg(QString::fromStdString(key)));
            // The help assistant keeps the name the deployment gives it.
            if (key == "name" && user.id == m_ctx.config.helpAssistantId)
                continue;
            user.custom[key] = value;
        }
    }
    for (const QString &key : unset) {
        if (kUserReserved.count(s(key)))
            throwNotAllowed(QStringLiteral("UpdateUser failed with error: \"field %1 can only be set server-side\"").arg(key));
        user.custom.erase(s(key));
    }
}

void ChatService::sendUserEvent(const QSet<QString> &recipients, const Json &event) {
    for (const QString &id : recipients)
        m_fanout.toUser(id, event);
}

void ChatService::saveAndAnnounce(const UserRow &user) {
    m_store.saveUser(user);
    // Whoever shares a channel with the user, follows their presence, or is the user.
    QSet<QString> recipients{user.id};
    for (const QString &cid : m_store.channelsOf(user.id))
        for (const QString &id : m_sockets.watcherIds(cid))
            recipients.insert(id);
    for (Connection *c : m_sockets.presenceFollowers(user.id))
        recipients.insert(c->userId());
    sendUserEvent(recipients, Json{{"type", "user.updated"}, {"user", m_render.user(user)}, {"created_at", s(isoNow())}});
}

void ChatService::onPresenceChanged(const QString &userId) {
    const UserRow *existing = m_store.user(userId);
    if (!existing)
        return;
    UserRow user = *existing;
    user.lastActive = isoNow();
    m_store.saveUser(user);
    if (user.invisible)
        return;
    const Json event{{"type", "user.presence.changed"}, {"user", m_render.user(user)}, {"created_at", s(isoNow())}};
    QSet<QString> recipients;
    for (Connection *c : m_sockets.presenceFollowers(userId))
        recipients.insert(c->userId());
    recipients.remove(userId);
    sendUserEvent(recipients, event);
}

void ChatService::onWatching(const QString &cid, const QString &userId, bool started) {
    const ChannelRow *channel = m_store.channel(cid);
    if (!channel)
        return;
    Json event = m_fanout.channelEvent(started ? "user.watching.start" : "user.watching.stop", *channel);
    event["user"] = m_render.user(userId);
    event["watcher_count"] = qint64(m_sockets.watcherIds(cid).size());
    m_fanout.toWatchers(cid, event);
}

void ChatService::deleteUser(const QString &id) {
    m_store.deleteUser(id);
}

// ---- channels

QString ChatService::distinctChannelId(QStringList members) {
    members.sort();
    const QByteArray digest = QCryptographicHash::hash(members.join(QLatin1Char(',')).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("!members-") +
           QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void ChatService::checkType(const QString &type) {
    static const QStringList known = {QStringLiteral("messaging"), QStringLiteral("team"), QStringLiteral("livestream"),
                                      QStringLiteral("gaming"), QStringLiteral("commerce")};
    if (!known.contains(type))
        throwInput(QStringLiteral("channel type \"%1\" does not exist").arg(type));
}

const ChannelRow &ChatService::requireChannel(const QString &cid) const {
    const ChannelRow *channel = m_store.channel(cid);
    if (!channel)
        throwNotFound(QStringLiteral("channel \"%1\" does not exist").arg(cid));
    return *channel;
}

void ChatService::requireReadable(const UserRow &user, const ChannelRow &channel) const {
    if (!canRead(m_store, user, channel))
        throwNotAllowed(QStringLiteral("GetOrCreateChannel failed with error: \"user %1 is not allowed to read channel %2\"")
                            .arg(user.id, channel.cid));
}

QStringList ChatService::capabilities(const UserRow &user, const ChannelRow &channel) const {
    return ownCapabilities(m_store, user, channel);
}

MemberRow ChatService::newMember(const QString &cid, const QString &userId, const QString &role) const {
    MemberRow m;
    m.cid = cid;
    m.userId = userId;
    m.channelRole = role.isEmpty() ? QStringLiteral("channel_member") : role;
    m.createdAt = m.updatedAt = m.lastRead = isoNow();
    return m;
}

void ChatService::notifyAdded(const ChannelRow &channel, const MemberRow &member) {
    const UserRow *user = m_store.user(member.userId);
    if (!user)
        return;
    Json event = m_fanout.channelEvent("notification.added_to_channel", channel);
    event["channel"] = m_render.channel(channel, *user);
    event["member"] = m_render.member(member);
    m_fanout.toUser(member.userId, event, [this](const QString &id) { return m_fanout.unreadFields(id); });
}

void ChatService::announceMember(const char *type, const ChannelRow &channel, Json member, const QString &userId) {
    Json event = m_fanout.channelEvent(type, channel);
    event["channel"] = m_render.channelBase(channel);
    event["member"] = std::move(member);
    event["user"] = m_render.user(userId);
    m_fanout.toWatchers(channel.cid, event);
}

QString ChatService::getOrCreate(const UserRow &creator, const QString &type, const QString &id, const Json &data) {
    checkType(type);
    const Json entries = optArray(data, "members");
    const QStringList memberIds = idList(entries, "members");
    if (id.isEmpty() && memberIds.isEmpty())
        throwInput(QStringLiteral("a channel without an id needs data.members"));
    if (id.size() > 64 || id.contains(QLatin1Char(':')))
        throwInput(QStringLiteral("channel id \"%1\" is not valid").arg(id));
    const QString channelId = id.isEmpty() ? distinctChannelId(memberIds) : id;
    const QString cid = type + QLatin1Char(':') + channelId;
    if (const ChannelRow *existing = m_store.channel(cid)) {
        requireReadable(creator, *existing);
        return cid;
    }
    QStringList missing;
    for (const QString &member : memberIds)
        if (!m_store.user(member))
            missing << member;
    if (!missing.isEmpty())
        throwInput(QStringLiteral("GetOrCreateChannel failed with error: \"The following users are specified in "
                                  "channel.members but don't exist: %1\"").arg(missing.join(QStringLiteral(", "))));
    ChannelRow channel;
    channel.cid = cid;
    channel.type = type;
    channel.id = channelId;
    channel.createdBy = creator.id;
    channel.distinct = id.isEmpty();
    channel.createdAt = channel.updatedAt = isoNow();
    channel.team = optText(data, "team");
    channel.frozen = optBool(data, "frozen").value_or(false);
    if (data.is_object())
        for (const auto &[key, value] : data.items())
            if (!kChannelReserved.count(key))
                channel.custom[key] = value;
    Database::Transaction tx(m_ctx.db);
    m_store.saveChannel(channel);
    std::vector<MemberRow> added;
    for (const Json &entry : entries) {
        const QString userId = idList(Json::array({entry}), "members").value(0);
        QString role = entry.is_object() ? optText(entry, "channel_role") : QString();
        if (role.isEmpty() && userId == creator.id)
            role = QStringLiteral("owner");
        if (m_store.member(cid, userId))
            continue;
        added.push_back(newMember(cid, userId, role));
        m_store.saveMember(added.back());
    }
    tx.commit();
    for (const MemberRow &m : added)
        if (m.userId != creator.id)
            notifyAdded(channel, m);
    return cid;
}

void ChatService::addMembers(const UserRow &actor, const QString &cid, const Json &entries) {
    const ChannelRow channel = requireChannel(cid);
    const QStringList ids = idList(entries, "add_members");
    const QStringList caps = capabilities(actor, channel);
    const bool joiningSelf = ids == QStringList{actor.id} && caps.contains(QLatin1String("join-channel"));
    if (!joiningSelf)
        requireCapability(caps, "update-channel-members", QStringLiteral("UpdateChannel"));
    QStringList missing;
    for (const QString &id : ids)
        if (!m_store.user(id))
            missing << id;
    if (!missing.isEmpty())
        throwInput(QStringLiteral("UpdateChannel failed with error: \"The following users don't exist: %1\"")
                       .arg(missing.join(QStringLiteral(", "))));
    for (const Json &entry : entries) {
        const QString id = idList(Json::array({entry}), "add_members").value(0);
        if (m_store.member(cid, id))
            continue;
        const MemberRow member = newMember(cid, id, entry.is_object() ? optText(entry, "channel_role") : QString());
        m_store.saveMember(member);
        announceMember("member.added", channel, m_render.member(member), id);
        notifyAdded(channel, member);
    }
}

void ChatService::removeMembers(const UserRow &actor, const QString &cid, const QStringList &ids) {
    const ChannelRow channel = requireChannel(cid);
    const QStringList caps = capabilities(actor, channel);
    const bool leaving = ids == QStringList{actor.id} && caps.contains(QLatin1String("leave-channel"));
    if (!leaving)
        requireCapability(caps, "update-channel-members", QStringLiteral("UpdateChannel"));
    for (const QString &id : ids) {
        const MemberRow *existing = m_store.member(cid, id);
        if (!existing)
            continue;
        const Json member = m_render.member(*existing);
        m_store.removeMember(cid, id);
        // The SDK drops the member named by "user".
        announceMember("member.removed", channel, member, id);
        if (const UserRow *user = m_store.user(id)) {
            Json note = m_fanout.channelEvent("notification.removed_from_channel", channel);
            note["channel"] = m_render.channel(channel, *user);
            note["member"] = member;
            note["user"] = m_render.user(*user);
            m_fanout.toUser(id, note);
            if (!canRead(m_store, *user, channel))
                for (Connection *c : m_sockets.connectionsOf(id))
                    m_sockets.stopWatching(c, cid);
        }
    }
}

void ChatService::setRoles(const UserRow &actor, const QString &cid, const QList<QPair<QString, QString>> &roles) {
    const ChannelRow channel = requireChannel(cid);
    requireCapability(capabilities(actor, channel), "update-channel-members", QStringLiteral("UpdateChannel"));
    for (const auto &[userId, role] : roles) {
        const MemberRow *existing = m_store.member(cid, userId);
        if (!existing)
            throwInput(QStringLiteral("user %1 is not a member of channel %2").arg(userId, cid));
        MemberRow member = *existing;
        member.channelRole = role;
        member.updatedAt = isoNow();
        m_store.saveMember(member);
        announceMember("member.updated", channel, m_render.member(member), userId);
    }
}

void ChatService::updateChannel(const UserRow &actor, const QString &cid, const Json &set, const QStringList &unset,
                                bool replaceCustom, const Json &message) {
    ChannelRow channel = requireChannel(cid);
    const QStringList caps = capabilities(actor, channel);
    requireCapability(caps, "update-channel", QStringLiteral("UpdateChannel"));
    if (replaceCustom)
        channel.custom = Json::object();
    if (set.is_object()) {
        for (const auto &[key, value] : set.items()) {
            if (key == "frozen") {
                requireCapability(caps, "freeze-channel", QStringLiteral("UpdateChannel"));
                channel.frozen = optBool(set, "frozen").value_or(false);
            } else if (key == "cooldown") {
                const qint64 cooldown = optInt(set, "cooldown").value_or(0);
                if (cooldown < 0 || cooldown > 120)
                    throwInput(QStringLiteral("cooldown must be between 0 and 120 seconds"));
                channel.cooldown = cooldown;
            } else if (key == "team") {
                channel.team = optText(set, "team");
            } else if (key == "disabled") {
                channel.disabled = optBool(set, "disabled").value_or(false);
            } else if (!kChannelReserved.count(key)) {
                channel.custom[key] = value;
            }
        }
    }
    for (const QString &key : unset)
        channel.custom.erase(s(key));
    channel.updatedAt = isoNow();
    m_store.saveChannel(channel);
    Json event = m_fanout.channelEvent("channel.updated", channel);
    event["channel"] = m_render.channelBase(channel);
    event["user"] = m_render.user(actor);
    if (message.is_object()) {
        const MessageRow posted = sendMessage(actor, cid, message, true);
        event["message"] = m_render.message(posted, {});
    }
    m_fanout.toWatchers(cid, event);
}

Json ChatService::deleteChannel(const UserRow &actor, const QString &cid) {
    const ChannelRow channel = requireChannel(cid);
    requireCapability(capabilities(actor, channel), "delete-channel", QStringLiteral("DeleteChannel"));
    Json rendered = m_render.channelBase(channel);
    rendered["deleted_at"] = s(isoNow());
    const QStringList absent = m_fanout.membersNotWatching(cid);
    Json event = m_fanout.channelEvent("channel.deleted", channel);
    event["channel"] = rendered;
    event["user"] = m_render.user(actor);
    m_fanout.toWatchers(cid, event);
    event["type"] = "notification.channel_deleted";
    for (const QString &id : absent)
        m_fanout.toUser(id, event);
    m_store.deleteChannel(cid);
    m_sockets.forgetChannel(cid);
    return rendered;
}

Json ChatService::truncateChannel(const UserRow &actor, const QString &cid, const Json &options) {
    ChannelRow channel = requireChannel(cid);
    requireCapability(capabilities(actor, channel), "update-channel", QStringLiteral("TruncateChannel"));
    const QString now = isoNow();
    const bool hard = optBool(options, "hard_delete").value_or(false);
    Database::Transaction tx(m_ctx.db);
    m_store.truncate(cid, now, hard);
    channel.truncatedAt = now;
    channel.updatedAt = now;
    m_store.saveChannel(channel);
    for (MemberRow m : m_store.members(cid)) {
        m.unreadMessages = 0;
        m_store.saveMember(m);
    }
    tx.commit();
    Json event = m_fanout.channelEvent("channel.truncated", channel);
    event["channel"] = m_render.channelBase(channel);
    event["user"] = m_render.user(actor);
    const Json message = optObject(options, "message");
    if (message.is_object())
        event["message"] = m_render.message(sendMessage(actor, cid, message, true), {});
    m_fanout.toWatchers(cid, event);
    return m_render.channel(channel, actor);
}

void ChatService::setHidden(const UserRow &user, const QString &cid, bool hidden, bool clearHistory) {
    const ChannelRow &channel = requireChannel(cid);
    const MemberRow *existing = m_store.member(cid, user.id);
    if (!existing)
        throwNotAllowed(QStringLiteral("user %1 is not a member of channel %2").arg(user.id, cid));
    MemberRow member = *existing;
    member.hidden = hidden;
    if (hidden && clearHistory)
        member.hideMessagesBefore = isoNow();
    m_store.saveMember(member);
    Json event = m_fanout.channelEvent(hidden ? "channel.hidden" : "channel.visible", channel);
    event["channel"] = m_render.channel(channel, user);
    event["user"] = m_render.user(user);
    if (hidden)
        event["clear_history"] = clearHistory;
    m_fanout.toUser(user.id, event);
}

Json ChatService::markRead(const UserRow &user, const QString &cid, const QString &messageId, const QString &threadId) {
    const ChannelRow channel = requireChannel(cid);
    requireReadable(user, channel);
    Json event = m_fanout.channelEvent("message.read", channel);
    event["user"] = m_render.user(user);
    if (!channel.lastMessageAt.isEmpty())
        event["channel_last_message_at"] = s(channel.lastMessageAt);
    const MemberRow *existing = m_store.member(cid, user.id);
    if (!existing)
        return event;  // nothing to keep for a reader who is not a member
    requireCapability(capabilities(user, channel), "read-events", QStringLiteral("MarkRead"));
    if (!threadId.isEmpty()) {
        event["thread"] = Json{{"parent_message_id", s(threadId)}};
        m_fanout.toWatchers(cid, event);
        return event;
    }
    MemberRow member = *existing;
    member.lastRead = isoNow();
    if (!messageId.isEmpty())
        member.lastReadMessageId = messageId;
    else if (auto last = m_store.lastMessage(cid))
        member.lastReadMessageId = last->id;
    member.unreadMessages = 0;
    m_store.saveMember(member);
    event["created_at"] = s(member.lastRead);
    if (!member.lastReadMessageId.isEmpty())
        event["last_read_message_id"] = s(member.lastReadMessageId);
    m_fanout.toWatchers(cid, event);
    Json note = event;
    note["type"] = "notification.mark_read";
    note["channel"] = m_render.channelBase(channel);
    m_fanout.toUser(user.id, note, [this](const QString &id) {
        Json fields = m_fanout.unreadFields(id);
        fields["unread_threads"] = 0;
        return fields;
    });
    return event;
}

void ChatService::markUnread(const UserRow &user, const QString &cid, const QString &messageId) {
    const ChannelRow channel = requireChannel(cid);
    const MemberRow *existing = m_store.member(cid, user.id);
    if (!existing)
        throwNotAllowed(QStringLiteral("user %1 is not a member of channel %2").arg(user.id, cid));
    const auto message = m_store.message(messageId);
    if (!message || message->cid != cid)
        throwNotFound(QStringLiteral("message %1 does not exist").arg(messageId));
    MemberRow member = *existing;
    // Read up to just before the message: it and everything after it from others is unread.
    member.lastRead = isoTime(parseIsoTime(message->createdAt).addMSecs(-1));
    member.unreadMessages = m_store.countUnread(cid, user.id, member.lastRead);
    member.lastReadMessageId.clear();
    m_store.saveMember(member);
    Json event = m_fanout.channelEvent("notification.mark_unread", channel);
    event["user"] = m_render.user(user);
    event["first_unread_message_id"] = s(messageId);
    event["last_read_at"] = s(member.lastRead);
    event["unread_messages"] = member.unreadMessages;
    m_fanout.toUser(user.id, event, [this](const QString &id) { return m_fanout.unreadFields(id); });
}

void ChatService::markAllRead(const UserRow &user) {
    for (const QString &cid : m_store.channelsOf(user.id)) {
        const MemberRow *m = m_store.member(cid, user.id);
        if (m && m->unreadMessages > 0)
            markRead(user, cid, {}, {});
    }
}

Json ChatService::channelEvent(const UserRow &user, const QString &cid, const Json &request) {
    const ChannelRow channel = requireChannel(cid);
    requireReadable(user, channel);
    const QString type = optText(request, "type");
    if (type.isEmpty())
        throwInput(QStringLiteral("event.type is required"));
    const QStringList caps = capabilities(user, channel);
    if (type == QLatin1String("typing.start") || type == QLatin1String("typing.stop"))
        requireCapability(caps, "send-typing-events", QStringLiteral("SendEvent"));
    else if (type.contains(QLatin1Char('.')) && !type.startsWith(QLatin1String("custom")))
        throw ChatError(code::EventNotSupported, 400, QStringLiteral("event type \"%1\" cannot be sent by clients").arg(type));
    else
        requireCapability(caps, "send-custom-events", QStringLiteral("SendEvent"));
    Json event = m_fanout.channelEvent(type.toUtf8().constData(), channel);
    for (const auto &[key, value] : request.items())
        if (!event.contains(key) && key != "user")
            event[key] = value;
    event["user"] = m_render.user(user);
    m_fanout.toWatchers(cid, event);
    return event;
}

}  // namespace dev::chat
