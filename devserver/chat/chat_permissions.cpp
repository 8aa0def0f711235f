/*
 * Works out a user's rights in a channel from fixed capability lists. Members and staff get the
 * member list, and moderators add the moderator list. Readers who are not members may join and
 * search. An app ban, a plain channel ban, or a frozen channel (for non-staff) removes the write
 * list. Ban expiries are compared with the current UTC time on every call.
 */
#include "chat_permissions.h"

#include "chat_error.h"
#include "util.h"

namespace dev::chat {

namespace {

const QStringList kMemberCapabilities = {
    QStringLiteral("connect-events"), QStringLiteral("create-attachment"), QStringLiteral("create-mention"),
    QStringLiteral("delete-own-message"), QStringLiteral("flag-message"), QStringLiteral("leave-channel"),
    QStringLiteral("mute-channel"), QStringLiteral("pin-message"), QStringLiteral("quote-message"),
    QStringLiteral("read-events"), QStringLiteral("search-messages"), QStringLiteral("send-custom-events"),
    QStringLiteral("send-links"), QStringLiteral("send-message"), QStringLiteral("send-reaction"),
    QStringLiteral("send-reply"), QStringLiteral("send-typing-events"), QStringLiteral("typing-events"),
    QStringLiteral("update-own-message"), QStringLiteral("upload-file")};

const QStringList kModeratorCapabilities = {
    QStringLiteral("ban-channel-members"), QStringLiteral("delete-any-message"), QStringLiteral("delete-channel"),
    QStringLiteral("freeze-channel"), QStringLiteral("set-channel-cooldown"), QStringLiteral("skip-slow-mode"),
    QStringLiteral("update-any-message"), QStringLiteral("update-channel"), QStringLiteral("update-channel-members")};

// What a ban or a frozen channel takes away.
const QStringList kWriteCapabilities = {
    QStringLiteral("create-attachment"), QStringLiteral("pin-message"), QStringLiteral("send-custom-events"),
    QStringLiteral("send-links"), QStringLiteral("send-message"), QStringLiteral("send-reaction"),
    QStringLiteral("send-reply"), QStringLiteral("send-typing-events"), QStringLiteral("typing-events"),
    QStringLiteral("upload-file"), QStringLiteral("quote-message")};

// An empty expiry means the ban has no end; otherwise it holds until the parsed time has passed.
bool banInForce(bool banned, const QString &expires) {
    return banned && (expires.isEmpty() || parseIsoTime(expires) > QDateTime::currentDateTimeUtc());
}

}  // namespace

bool isStaff(const UserRow &user) {
    return user.role == QLatin1String("admin") || user.role == QLatin1String("customer_service");
}

bool appBanned(const UserRow &user) {
    return banInForce(user.banned, user.banExpires);
}

bool appShadowBanned(const UserRow &user) {
    return banInForce(user.shadowBanned, user.banExpires);
}

bool canRead(const Store &store, const UserRow &user, const ChannelRow &channel) {
    if (isStaff(user) || store.member(channel.cid, user.id) || channel.createdBy == user.id)
        return true;
    // Only a JSON boolean true opens the channel; a string or a number leaves it closed.
    auto it = channel.custom.find("public");
    return it != channel.custom.end() && it->is_boolean() && it->get<bool>();
}

QStringList ownCapabilities(const Store &store, const UserRow &user, const ChannelRow &channel) {
    const MemberRow *member = store.member(channel.cid, user.id);
    // Any channel role other than channel_member counts as moderator here.
    const bool moderator = isStaff(user) || (member && member->channelRole != QLatin1String("channel_member"));
    QStringList caps;
    if (member || isStaff(user))
        caps = kMemberCapabilities;
    if (moderator)
        caps += kModeratorCapabilities;
    // Staff who are not members also pass canRead, so they get these two as well.
    if (!member && canRead(store, user, channel))
        caps += {QStringLiteral("join-channel"), QStringLiteral("search-messages")};
    const ChannelBan *ban = store.channelBan(channel.cid, user.id);
    // A shadow channel ban and an app shadow ban take nothing away, so the shadow-banned user
    // keeps the usual capabilities.
    const bool banned = appBanned(user) || (ban && !ban->shadow);
    if (banned || (channel.frozen && !isStaff(user)))
        for (const QString &cap : kWriteCapabilities)
            caps.removeAll(cap);
    // Duplicates can arise, for example search-messages for a reader who is not a member. Sorting
    // gives a stable order for output.
    caps.removeDuplicates();
    caps.sort();
    return caps;
}

void requireCapability(const QStringList &capabilities, const char *capability, const QString &action) {
    // Example message: BanUser failed with error: "user is not allowed to perform action
    // ban-channel-members".
    if (!capabilities.contains(QLatin1String(capability)))
        throwNotAllowed(QStringLiteral("%1 failed with error: \"user is not allowed to perform action %2\"")
                            .arg(action, QLatin1String(capability)));
}

}  // namespace dev::chat
