#pragma once
// Role tests every chat screen applies. Staff are users whose application role is
// "admin" or "customer_service".

#include "chatkit/models/member.h"

// A user is given and is staff.
bool isAdminUser(const chatkit::User *user);
bool isAdminUser(const std::optional<chatkit::OwnUser> &user);
// The user is staff.
bool isAdmin(const chatkit::User &user);
// Either test passes: the member's user is known and has a role other than "user", or the
// member has a channel role other than "channel_member".
bool isAdmin(const chatkit::Member &member);
