#pragma once
// Bans (of a channel or app-wide, plain or shadow) and mutes of channels and users.

#include "chat_parts.h"

#include <optional>

namespace dev::chat {

class ModerationOps : public ChatOps {
public:
    explicit ModerationOps(ChatParts &parts);

    void ban(const UserRow &actor, const QString &targetId, const QString &cid, bool shadow,
             std::optional<qint64> timeoutMinutes, const QString &reason);
    void unban(const UserRow &actor, const QString &targetId, const QString &cid, bool shadowOnly);
    Json muteChannels(const UserRow &user, const QStringList &cids, std::optional<qint64> expirationMs);
    void unmuteChannels(const UserRow &user, const QStringList &cids);
    Json muteUsers(const UserRow &user, const QStringList &targets, std::optional<qint64> timeoutMinutes);
    void unmuteUsers(const UserRow &user, const QStringList &targets);
};

}  // namespace dev::chat
