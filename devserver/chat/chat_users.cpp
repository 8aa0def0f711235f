/*
 * Applies account data and client edits to chat users in the Store and tells other connections
 * about the changes. Every change is saved through m_store. saveAndAnnounce then sends a
 * user.updated event to the user, to the watchers of each channel the user belongs to, and to the
 * user's presence followers. Custom fields from clients go through applyCustom, which rejects or
 * skips the keys in kUserReserved. connecting merges a client's user_details, announces only when
 * the custom fields changed, and records the device the client sent.
 */
#include "chat_users.h"

#include "chat_error.h"
#include "chat_input.h"
#include "chat_queries.h"
#include "util.h"

#include <set>

namespace dev::chat {

namespace {

// Keys of a user that clients cannot set on themselves.
const std::set<std::string> kUserReserved = {
    "id", "role", "banned", "shadow_banned", "online", "created_at", "updated_at", "last_active", "teams",
    "deactivated_at", "deleted_at", "devices", "mutes", "channel_mutes", "invisible", "language",
    "total_unread_count", "unread_count", "unread_channels", "blocked_user_ids", "teams_role",
    "revoke_tokens_issued_before", "privacy_settings", "push_notifications"};

}  // namespace

UserOps::UserOps(ChatParts &parts) : ChatOps(parts) {}

void UserOps::syncAccount(const AccountInfo &account) {
    const UserRow *existing = m_store.user(account.userId);
    // Edits a copy of the cached row. Changes reach the store's memory only through saveUser.
    UserRow user = existing ? *existing : UserRow{};
    const QString now = isoNow();
    if (!existing) {
        user.id = account.userId;
        user.createdAt = now;
    }
    // An account without a role becomes a plain "user".
    user.role = account.role.isEmpty() ? QStringLiteral("user") : account.role;
    const bool assistant = account.userId == m_ctx.config.helpAssistantId;
    // The help assistant's name always comes from config, not from the account's username.
    user.custom["name"] = s(assistant ? m_ctx.config.helpAssistantName : account.username);
    user.custom["email"] = s(account.email);
    user.updatedAt = now;
    // Only an existing user is announced; a newly created user is saved without an event.
    if (existing)
        saveAndAnnounce(user);
    else
        m_store.saveUser(user);
}

// With strict false, reserved keys in set are skipped silently; with strict true they throw.
// Reserved keys in unset always throw. The user is a copy, so a throw leaves the stored row
// unchanged.
void UserOps::applyCustom(UserRow &user, const Json &set, const QStringList &unset, bool strict) const {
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

void UserOps::saveAndAnnounce(const UserRow &user) {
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

Json UserOps::updateOwn(const UserRow &caller, const Json &entries) {
    Json result = Json::object();
    for (const Json &entry : entries) {
        const QString id = optText(entry, "id");
        // Entries run in order, and each is saved and announced at once. If a later entry throws,
        // the earlier ones stay saved.
        if (id.isEmpty())
            throwInput(QStringLiteral("UpdateUsersPartial failed with error: \"users[].id is required\""));
        if (id != caller.id)
            throwNotAllowed(QStringLiteral("UpdateUsersPartial failed with error: \"a user may only update itself\""));
        UserRow user = requireUser(id);
        applyCustom(user, optObject(entry, "set"), textList(optArray(entry, "unset"), "unset"));
        user.updatedAt = isoNow();
        saveAndAnnounce(user);
        // Results are keyed by id; a repeated id overwrites its earlier result.
        result[id.toStdString()] = m_render.fullUser(user, true);
    }
    return result;
}

Json UserOps::queryPage(const UserRow &viewer, const Json &filter, const std::vector<SortField> &sort, int offset,
                        int limit, Connection *follower) {
    Json users = Json::array();
    QStringList ids;
    for (const UserRow *u : queryUsers(m_parts, filter, sort, offset, limit)) {
        users.push_back(m_render.fullUser(*u, u->id == viewer.id));
        ids << u->id;
    }
    // The viewer's connection follows the presence of every user on the returned page.
    if (follower)
        m_sockets.followPresence(follower, ids);
    return users;
}

const UserRow &UserOps::connecting(const QString &userId, const Json &payload) {
    const UserRow *user = m_store.user(userId);
    // An unknown user fails with HTTP status 401 and the NotFound code.
    if (!user)
        throw ChatError(code::NotFound, 401, QStringLiteral("user does not exist"));
    UserRow updated = *user;
    applyCustom(updated, optObject(payload, "user_details"), {}, false);
    // Only a change in custom fields triggers saving and the user.updated event.
    if (updated.custom != user->custom) {
        updated.updatedAt = isoNow();
        saveAndAnnounce(updated);
    }
    const Json device = optObject(payload, "device");
    // The device is recorded only when the client sends one with a non-empty id.
    if (device.is_object() && !optText(device, "id").isEmpty())
        m_store.saveDevice({optText(device, "id"), userId, optText(device, "push_provider"),
                            optText(device, "push_provider_name"), isoNow()});
    // The user is looked up again, so the returned row includes any save made above.
    return *m_store.user(userId);
}

Json UserOps::devices(const UserRow &user) const {
    return m_render.ownUser(user)["devices"];
}

void UserOps::addDevice(const UserRow &user, const QString &id, const QString &provider, const QString &providerName) {
    // Adding an existing device of the same user, or a new id, saves it with a fresh created_at.
    if (auto existing = m_store.device(id); existing && existing->userId != user.id)
        throwNotAllowed(QStringLiteral("AddDevice failed with error: \"device belongs to another user\""));
    m_store.saveDevice({id, user.id, provider, providerName, isoNow()});
}

void UserOps::removeDevice(const UserRow &user, const QString &id) {
    const auto existing = m_store.device(id);
    // Deleting an unknown device is not an error.
    if (!existing)
        return;
    if (existing->userId != user.id)
        throwNotAllowed(QStringLiteral("DeleteDevice failed with error: \"device belongs to another user\""));
    m_store.removeDevice(id);
}

void UserOps::onPresenceChanged(const QString &userId) {
    const UserRow *existing = m_store.user(userId);
    if (!existing)
        return;
    UserRow user = *existing;
    // last_active is saved even for invisible users; only the event is held back for them.
    user.lastActive = isoNow();
    m_store.saveUser(user);
    if (user.invisible)
        return;
    const Json event{{"type", "user.presence.changed"}, {"user", m_render.user(user)}, {"created_at", s(isoNow())}};
    QSet<QString> recipients;
    for (Connection *c : m_sockets.presenceFollowers(userId))
        recipients.insert(c->userId());
    // The user never gets their own presence event.
    recipients.remove(userId);
    sendUserEvent(recipients, event);
}

bool UserOps::deleteUser(const QString &id) {
    // Returns false for an unknown id so the caller can report it.
    if (!m_store.user(id))
        return false;
    m_store.deleteUser(id);
    return true;
}

}  // namespace dev::chat
