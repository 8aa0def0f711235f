#pragma once
// Chat users: kept in step with the account server, their own custom fields, presence,
// devices, and the user a connecting client signs in as.

#include "chat_filter.h"
#include "chat_parts.h"

namespace dev::chat {

class UserOps : public ChatOps {
public:
    explicit UserOps(ChatParts &parts);

    using ChatOps::requireUser;
    const UserRow *find(const QString &id) const { return m_store.user(id); }

    void syncAccount(const AccountInfo &account);
    // Saves a changed user and tells everyone who sees them (user.updated).
    void saveAndAnnounce(const UserRow &user);
    // Applies custom fields a client sent about itself. Strict (partial update): a
    // server-side field is refused; lenient (connect payload): it is skipped.
    void applyCustom(UserRow &user, const Json &set, const QStringList &unset, bool strict = true) const;
    // Partial updates ({"id", "set", "unset"} entries), each only of the caller itself;
    // answers the updated users by id.
    Json updateOwn(const UserRow &caller, const Json &entries);
    // Users matching the filter, in the sort's order (newest first by default); a
    // `follower` connection follows their presence.
    Json queryPage(const UserRow &viewer, const Json &filter, const std::vector<SortField> &sort, int offset, int limit,
                   Connection *follower);
    // The user a client connects as, from the connect payload: its user_details applied
    // leniently and announced when they change anything, its device kept.
    const UserRow &connecting(const QString &userId, const Json &payload);

    Json devices(const UserRow &user) const;
    // Adds or re-registers a device; one registered by another user is refused.
    void addDevice(const UserRow &user, const QString &id, const QString &provider, const QString &providerName);
    // Removing a device that is already gone succeeds: sign-out must not fail on it.
    void removeDevice(const UserRow &user, const QString &id);

    // A user's first connection opened or last one closed.
    void onPresenceChanged(const QString &userId);
    // Test support: false when there is no such user.
    bool deleteUser(const QString &id);
};

}  // namespace dev::chat
