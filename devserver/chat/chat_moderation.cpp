/*
 * Carries out bans, unbans and mutes: each call checks its input, writes the change to the store,
 * then announces it. A non-empty cid limits a ban or unban to one channel and needs the actor's
 * ban-channel-members capability there. An empty cid makes it app-wide, which only staff may do,
 * and the event then goes to the actor, the target and everyone watching any of the target's
 * channels. A shadow ban or unban is kept from the user it concerns. Mutes change only the
 * caller's own records and tell only the caller.
 */
#include "chat_moderation.h"

#include "chat_error.h"
#include "chat_permissions.h"
#include "util.h"

namespace dev::chat {

ModerationOps::ModerationOps(ChatParts &parts) : ChatOps(parts) {}

void ModerationOps::ban(const UserRow &actor, const QString &targetId, const QString &cid, bool shadow,
                        std::optional<qint64> timeoutMinutes, const QString &reason) {
    // The target is looked up first, so an unknown id fails as not-found before the self-ban,
    // timeout or permission checks.
    const UserRow &target = requireUser(targetId);
    if (targetId == actor.id)
        throwInput(QStringLiteral("BanUser failed with error: \"you cannot ban yourself\""));
    // Zero or negative timeouts are rejected; with no timeout the ban has no end and expires stays
    // empty.
    if (timeoutMinutes && *timeoutMinutes <= 0)
        throwInput(QStringLiteral("BanUser failed with error: \"timeout must be a positive number of minutes\""));
    const QString now = isoNow();
    // Example: timeoutMinutes 30 sets the expiry 1800 seconds after the current UTC time, as an
    // ISO string.
    const QString expires = timeoutMinutes ? isoTime(QDateTime::currentDateTimeUtc().addSecs(*timeoutMinutes * 60)) : QString();
    Json event{{"type", "user.banned"}, {"user", Json()}, {"created_by", m_render.user(actor)}, {"shadow", shadow},
               {"created_at", s(now)}};
    if (!reason.isEmpty())
        event["reason"] = s(reason);
    if (!expires.isEmpty())
        event["expiration"] = s(expires);
    // The recipient set is used only on the app-wide path; the channel path hands delivery to the
    // channel's watchers.
    QSet<QString> recipients{actor.id};
    if (!cid.isEmpty()) {
        const ChannelRow channel = requireChannel(cid);
        requireCapability(capabilities(actor, channel), "ban-channel-members", QStringLiteral("BanUser"));
        m_store.saveChannelBan({cid, targetId, shadow, reason, expires, actor.id, now});
        Json channelFields = m_fanout.channelEvent("user.banned", channel);
        // Merges the channel event's fields into the ban event: keys the event already has are
        // kept, except created_at, which takes the channel event's value.
        for (auto &[key, value] : channelFields.items())
            if (!event.contains(key) || key == "created_at")
                event[key] = value;
        event["user"] = m_render.user(target);
        // A shadow ban is never told to the one it hides.
        m_fanout.toWatchers(cid, event, {}, shadow ? QSet<QString>{targetId} : QSet<QString>{});
        return;
    }
    // The channel branch has already returned, so this check applies only to app-wide bans.
    if (!isStaff(actor))
        throwNotAllowed(QStringLiteral("BanUser failed with error: \"only staff may ban users from the application\""));
    UserRow banned = target;
    (shadow ? banned.shadowBanned : banned.banned) = true;
    banned.banExpires = expires;
    banned.updatedAt = now;
    m_store.saveUser(banned);
    event["user"] = m_render.user(banned);
    event["total_bans"] = 1;
    if (!shadow)
        recipients.insert(targetId);
    // Every watcher of every channel the target belongs to is added; the set gives each one a
    // single copy.
    for (const QString &channelId : m_store.channelsOf(targetId))
        for (const QString &id : m_sockets.watcherIds(channelId))
            recipients.insert(id);
    // Removed after the watcher loop because the target may be watching one of its own channels.
    if (shadow)
        recipients.remove(targetId);
    sendUserEvent(recipients, event);
}

void ModerationOps::unban(const UserRow &actor, const QString &targetId, const QString &cid, bool shadowOnly) {
    const UserRow &target = requireUser(targetId);
    Json event{{"type", "user.unbanned"}, {"user", Json()}, {"created_by", m_render.user(actor)},
               {"shadow", shadowOnly}, {"created_at", s(isoNow())}};
    if (!cid.isEmpty()) {
        const ChannelRow channel = requireChannel(cid);
        requireCapability(capabilities(actor, channel), "ban-channel-members", QStringLiteral("UnbanUser"));
        const ChannelBan *ban = m_store.channelBan(cid, targetId);
        // Read before the ban is removed, so the event can report which kind of ban was found.
        const bool wasShadow = ban && ban->shadow;
        // With shadowOnly a plain channel ban is kept. With no ban at all nothing is removed, but
        // the event is still sent.
        if (ban && (!shadowOnly || ban->shadow))
            m_store.removeChannelBan(cid, targetId);
        Json channelFields = m_fanout.channelEvent("user.unbanned", channel);
        for (auto &[key, value] : channelFields.items())
            if (!event.contains(key) || key == "created_at")
                event[key] = value;
        // The event's shadow flag ends up as the kind of ban found, not the shadowOnly argument.
        event["shadow"] = wasShadow;
        event["user"] = m_render.user(target);
        m_fanout.toWatchers(cid, event, {}, wasShadow ? QSet<QString>{targetId} : QSet<QString>{});
        return;
    }
    if (!isStaff(actor))
        throwNotAllowed(QStringLiteral("UnbanUser failed with error: \"only staff may unban users from the application\""));
    UserRow user = target;
    // Counts as a shadow unban only when the user had a shadow ban and no plain ban; a user with
    // both bans is told of the unban.
    const bool wasShadow = user.shadowBanned && !user.banned;
    // shadowBanned is always cleared, banned only when shadowOnly is false. The shared expiry is
    // dropped only once neither ban is left.
    user.shadowBanned = false;
    if (!shadowOnly)
        user.banned = false;
    if (!user.banned && !user.shadowBanned)
        user.banExpires.clear();
    user.updatedAt = isoNow();
    m_store.saveUser(user);
    event["shadow"] = wasShadow;
    event["user"] = m_render.user(user);
    QSet<QString> recipients{actor.id};
    if (!wasShadow)
        recipients.insert(targetId);
    for (const QString &channelId : m_store.channelsOf(targetId))
        for (const QString &id : m_sockets.watcherIds(channelId))
            recipients.insert(id);
    // As in ban, removed after the watcher loop so a watching target still gets no shadow event.
    if (wasShadow)
        recipients.remove(targetId);
    sendUserEvent(recipients, event);
}

Json ModerationOps::muteChannels(const UserRow &user, const QStringList &cids, std::optional<qint64> expirationMs) {
    if (cids.isEmpty())
        throwInput(QStringLiteral("MuteChannel failed with error: \"channel_cid is required\""));
    // Zero or negative durations are rejected; with no expiration the mute has no end.
    if (expirationMs && *expirationMs <= 0)
        throwInput(QStringLiteral("MuteChannel failed with error: \"expiration must be a positive number of milliseconds\""));
    const QString now = isoNow();
    const QString expires = expirationMs ? isoTime(QDateTime::currentDateTimeUtc().addMSecs(*expirationMs)) : QString();
    Json mutes = Json::array();
    for (const QString &cid : cids) {
        // Each cid must exist and be readable by the user. A failure part-way through leaves the
        // mutes of earlier cids already saved.
        requireReadable(user, requireChannel(cid));
        const Mute mute{user.id, cid, expires, now, now};
        m_store.saveChannelMute(mute);
        mutes.push_back(m_render.channelMute(mute));
    }
    const Json me = m_render.ownUser(user);
    m_fanout.toUser(user.id, Json{{"type", "notification.channel_mutes_updated"}, {"me", me}, {"created_at", s(now)}});
    // mutes[0] is the first cid's mute; the empty-list check above keeps it present.
    return Json{{"channel_mute", mutes[0]}, {"channel_mutes", mutes}, {"own_user", me}};
}

void ModerationOps::unmuteChannels(const UserRow &user, const QStringList &cids) {
    if (cids.isEmpty())
        throwInput(QStringLiteral("UnmuteChannel failed with error: \"channel_cid is required\""));
    // The cids are not checked against existing channels or saved mutes before removal.
    for (const QString &cid : cids)
        m_store.removeChannelMute(user.id, cid);
    m_fanout.toUser(user.id, Json{{"type", "notification.channel_mutes_updated"}, {"me", m_render.ownUser(user)},
                                  {"created_at", s(isoNow())}});
}

Json ModerationOps::muteUsers(const UserRow &user, const QStringList &targets, std::optional<qint64> timeoutMinutes) {
    if (targets.isEmpty())
        throwInput(QStringLiteral("MuteUser failed with error: \"target_id is required\""));
    const QString now = isoNow();
    const QString expires = timeoutMinutes ? isoTime(QDateTime::currentDateTimeUtc().addSecs(*timeoutMinutes * 60)) : QString();
    Json mutes = Json::array();
    for (const QString &target : targets) {
        // An unknown target fails as not-found before the self-mute check. Targets earlier in the
        // list stay muted if a later one fails.
        requireUser(target);
        if (target == user.id)
            throwInput(QStringLiteral("MuteUser failed with error: \"you cannot mute yourself\""));
        const Mute mute{user.id, target, expires, now, now};
        m_store.saveUserMute(mute);
        mutes.push_back(m_render.userMute(mute));
    }
    const Json me = m_render.ownUser(user);
    m_fanout.toUser(user.id, Json{{"type", "notification.mutes_updated"}, {"me", me}, {"created_at", s(now)}});
    // mutes[0] is the first target's mute; the empty-list check keeps it present.
    return Json{{"mute", mutes[0]}, {"mutes", mutes}, {"own_user", me}};
}

void ModerationOps::unmuteUsers(const UserRow &user, const QStringList &targets) {
    if (targets.isEmpty())
        throwInput(QStringLiteral("UnmuteUser failed with error: \"target_id is required\""));
    // Targets are not checked against existing users or saved mutes before removal.
    for (const QString &target : targets)
        m_store.removeUserMute(user.id, target);
    m_fanout.toUser(user.id, Json{{"type", "notification.mutes_updated"}, {"me", m_render.ownUser(user)},
                                  {"created_at", s(isoNow())}});
}

}  // namespace dev::chat
