#pragma once
// Channel members: adding, removing and their roles, and the member lists.

#include "chat_parts.h"

namespace dev::chat {

class MemberOps : public ChatOps {
public:
    explicit MemberOps(ChatParts &parts);

    void addMembers(const UserRow &actor, const QString &cid, const Json &entries);
    void removeMembers(const UserRow &actor, const QString &cid, const QStringList &ids);
    void setRoles(const UserRow &actor, const QString &cid, const QList<QPair<QString, QString>> &roles);

    // Every member of the channel as the service renders members.
    Json list(const QString &cid) const;
    // Members of a channel the viewer may read that match the query's filter_conditions,
    // in its sort's order, from its offset, at most its limit.
    Json queryPage(const UserRow &viewer, const QString &cid, const Json &query);

    // A new member row (channel_member unless a role is given), for a channel being made.
    MemberRow newMember(const QString &cid, const QString &userId, const QString &role) const;
    // notification.added_to_channel to the new member.
    void notifyAdded(const ChannelRow &channel, const MemberRow &member);

private:
    // member.added / updated / removed to the channel's watchers.
    void announceMember(const char *type, const ChannelRow &channel, Json member, const QString &userId);
};

}  // namespace dev::chat
