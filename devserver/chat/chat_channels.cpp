#include "chat_channels.h"

#include "chat_error.h"
#include "chat_input.h"
#include "chat_members.h"
#include "chat_messages.h"
#include "chat_permissions.h"
#include "util.h"

#include <QCryptographicHash>

#include <set>

namespace dev::chat {

namespace {

// Keys of channel data that are settings or derived values, never custom data.
const std::set<std::string> kChannelReserved = {
    "cid", "id", "type", "config", "created_by", "created_by_id", "member_count", "created_at", "updated_at",
    "last_message_at", "own_capabilities", "members", "frozen", "disabled", "team", "cooldown", "invites",
    "filter_tags", "config_overrides", "truncated_at", "deleted_at", "hidden", "muted", "distinct"};

}  // namespace

ChannelOps::ChannelOps(ChatParts &parts, MemberOps &members, MessageOps &messages)
    : ChatOps(parts), m_members(members), m_messages(messages) {}

QString ChannelOps::distinctChannelId(QStringList members) {
    members.sort();
    const QByteArray digest = QCryptographicHash::hash(members.join(QLatin1Char(',')).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("!members-") +
           QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void ChannelOps::checkType(const QString &type) {
    static const QStringList known = {QStringLiteral("messaging"), QStringLiteral("team"), QStringLiteral("livestream"),
                                      QStringLiteral("gaming"), QStringLiteral("commerce")};
    if (!known.contains(type))
        throwInput(QStringLiteral("channel type \"%1\" does not exist").arg(type));
}

QString ChannelOps::getOrCreate(const UserRow &creator, const QString &type, const QString &id, const Json &data) {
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
        added.push_back(m_members.newMember(cid, userId, role));
        m_store.saveMember(added.back());
    }
    tx.commit();
    for (const MemberRow &m : added)
        if (m.userId != creator.id)
            m_members.notifyAdded(channel, m);
    return cid;
}

void ChannelOps::updateChannel(const UserRow &actor, const QString &cid, const Json &set, const QStringList &unset,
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
        const MessageRow posted = m_messages.sendMessage(actor, cid, message, true);
        event["message"] = m_render.message(posted, {});
    }
    m_fanout.toWatchers(cid, event);
}

Json ChannelOps::deleteChannel(const UserRow &actor, const QString &cid) {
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

Json ChannelOps::truncateChannel(const UserRow &actor, const QString &cid, const Json &options) {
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
        event["message"] = m_render.message(m_messages.sendMessage(actor, cid, message, true), {});
    m_fanout.toWatchers(cid, event);
    return m_render.channel(channel, actor);
}

void ChannelOps::setHidden(const UserRow &user, const QString &cid, bool hidden, bool clearHistory) {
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

Json ChannelOps::channelEvent(const UserRow &user, const QString &cid, const Json &request) {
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
