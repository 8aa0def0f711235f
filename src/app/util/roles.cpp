/*
 * The user and own-user tests share one staff-role check, while the member test accepts any
 * non-default application role or channel role.
 */
#include "util/roles.h"

namespace {
bool isStaffRole(const QString &role) {
    return role == QLatin1String("admin") || role == QLatin1String("customer_service");
}
}  // namespace

bool isAdminUser(const chatkit::User *user) {
    return user && isStaffRole(user->role);
}

// An empty optional, meaning no one is signed in, is not staff.
bool isAdminUser(const std::optional<chatkit::OwnUser> &user) {
    return user && isStaffRole(user->role);
}

bool isAdmin(const chatkit::User &user) {
    return isStaffRole(user.role);
}

bool isAdmin(const chatkit::Member &member) {
    // An empty role counts as the default. So a member whose user has role "admin", or whose
    // channel role is "channel_moderator", passes, while one with "user" and "channel_member"
    // fails.
    const bool userRoleAbove = member.user && !member.user->role.isEmpty() && member.user->role != QLatin1String("user");
    const bool channelRoleAbove = !member.channelRole.isEmpty() && member.channelRole != QLatin1String("channel_member");
    return userRoleAbove || channelRoleAbove;
}
