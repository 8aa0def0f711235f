/*
 * Changes and lists the members of a channel. Each change first resolves the channel with
 * requireChannel and checks the actor's capabilities on it, then writes rows through m_store. It
 * then fans out events: member.* to the channel's watchers through announceMember, and a personal
 * notification to the user concerned. queryPage filters member rows through memberFields and a
 * FilterMatcher, sorts them, and then cuts out one page.
 */
#include "chat_members.h"

#include "chat_error.h"
#include "chat_input.h"
#include "chat_permissions.h"
#include "chat_queries.h"
#include "util.h"

namespace dev::chat {

MemberOps::MemberOps(ChatParts &parts) : ChatOps(parts) {}

MemberRow MemberOps::newMember(const QString &cid, const QString &userId, const QString &role) const {
    MemberRow m;
    m.cid = cid;
    m.userId = userId;
    // An empty role falls back to channel_member.
    m.channelRole = role.isEmpty() ? QStringLiteral("channel_member") : role;
    m.createdAt = m.updatedAt = m.lastRead = isoNow();
    return m;
}

void MemberOps::notifyAdded(const ChannelRow &channel, const MemberRow &member) {
    const UserRow *user = m_store.user(member.userId);
    // A member whose user row is gone gets no notification.
    if (!user)
        return;
    Json event = m_fanout.channelEvent("notification.added_to_channel", channel);
    event["channel"] = m_render.channel(channel, *user);
    event["member"] = m_render.member(member);
    // The lambda supplies each recipient's unread fields for the event.
    m_fanout.toUser(member.userId, event, [this](const QString &id) { return m_fanout.unreadFields(id); });
}

void MemberOps::announceMember(const char *type, const ChannelRow &channel, Json member, const QString &userId) {
    Json event = m_fanout.channelEvent(type, channel);
    event["channel"] = m_render.channelBase(channel);
    event["member"] = std::move(member);
    event["user"] = m_render.user(userId);
    m_fanout.toWatchers(channel.cid, event);
}

void MemberOps::addMembers(const UserRow &actor, const QString &cid, const Json &entries) {
    const ChannelRow channel = requireChannel(cid);
    const QStringList ids = idList(entries, "add_members");
    const QStringList caps = capabilities(actor, channel);
    // The self-join exemption applies only when the list is exactly the actor and the actor holds
    // join-channel. For example, ["me"] skips the update-channel-members check, while ["me",
    // "bob"] does not.
    const bool joiningSelf = ids == QStringList{actor.id} && caps.contains(QLatin1String("join-channel"));
    if (!joiningSelf)
        requireCapability(caps, "update-channel-members", QStringLiteral("UpdateChannel"));
    QStringList missing;
    // All ids are checked before any row is written, so one unknown id fails the whole call and
    // nothing is saved.
    for (const QString &id : ids)
        if (!m_store.user(id))
            missing << id;
    if (!missing.isEmpty())
        throwInput(QStringLiteral("UpdateChannel failed with error: \"The following users don't exist: %1\"")
                       .arg(missing.join(QStringLiteral(", "))));
    // Walks the raw entries rather than `ids` so that each object entry keeps its own
    // channel_role. Existing members are skipped without error. A repeated entry is skipped as
    // well, because the first occurrence has already been saved by then.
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

void MemberOps::removeMembers(const UserRow &actor, const QString &cid, const QStringList &ids) {
    const ChannelRow channel = requireChannel(cid);
    const QStringList caps = capabilities(actor, channel);
    // Leaving follows the same rule as joining: only the actor alone, with leave-channel.
    const bool leaving = ids == QStringList{actor.id} && caps.contains(QLatin1String("leave-channel"));
    if (!leaving)
        requireCapability(caps, "update-channel-members", QStringLiteral("UpdateChannel"));
    for (const QString &id : ids) {
        const MemberRow *existing = m_store.member(cid, id);
        if (!existing)
            continue;
        // Rendered before removeMember, because `existing` points at the stored row that is about
        // to go.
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
            // The removal notice is sent first. After that, if the user can no longer read the
            // channel, their sockets stop watching it and receive no further events from it.
            if (!canRead(m_store, *user, channel))
                for (Connection *c : m_sockets.connectionsOf(id))
                    m_sockets.stopWatching(c, cid);
        }
    }
}

void MemberOps::setRoles(const UserRow &actor, const QString &cid, const QList<QPair<QString, QString>> &roles) {
    const ChannelRow channel = requireChannel(cid);
    requireCapability(capabilities(actor, channel), "update-channel-members", QStringLiteral("UpdateChannel"));
    // Entries are applied in order. A non-member throws after the earlier entries have already
    // been saved and announced.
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

Json MemberOps::list(const QString &cid) const {
    Json members = Json::array();
    for (const MemberRow &m : m_store.members(cid))
        members.push_back(m_render.member(m));
    return members;
}

Json MemberOps::queryPage(const UserRow &viewer, const QString &cid, const Json &query) {
    requireReadable(viewer, requireChannel(cid));
    const Json filter = optObject(query, "filter_conditions");
    validateFilter(filter);
    const auto sort = parseSort(query.value("sort", Json()));
    // limit defaults to 100 (at most 300), and offset defaults to 0 (at most 10000).
    const int limit = boundedInt(query, "limit", 100, 300, "limit");
    const int offset = boundedInt(query, "offset", 0, 10000, "offset");
    std::vector<const MemberRow *> rows;
    const FilterMatcher matcher(filter);
    for (const MemberRow &m : m_store.members(cid))
        if (matcher.matches(memberFields(m_parts, m)))
            rows.push_back(&m);
    if (!sort.empty())
        std::stable_sort(rows.begin(), rows.end(), [&](const MemberRow *a, const MemberRow *b) {
            return compareBySort(sort, memberFields(m_parts, *a), memberFields(m_parts, *b)) < 0;
        });
    Json members = Json::array();
    // Paging happens after filtering and sorting. For example, 300 matches with offset 250 and
    // limit 100 return rows 250 to 299, which is 50 members.
    for (int i = offset; i < int(rows.size()) && int(members.size()) < limit; ++i)
        members.push_back(m_render.member(*rows[size_t(i)]));
    return members;
}

}  // namespace dev::chat
