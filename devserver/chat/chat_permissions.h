#pragma once
// What a user may do in a channel, as the service's default "messaging" type grants it:
// from the user's app role ("admin" and "customer_service" are staff and moderate every
// channel), the channel role ("owner" moderates its channel), membership, bans, and
// whether the channel is frozen or public.

#include "chat_store.h"

#include <QStringList>

namespace dev::chat {

bool isStaff(const UserRow &user);
// App-wide ban in force (not a shadow ban).
bool appBanned(const UserRow &user);
bool appShadowBanned(const UserRow &user);

// Members, staff, the creator and anyone for a channel whose custom "public" is true.
bool canRead(const Store &store, const UserRow &user, const ChannelRow &channel);
QStringList ownCapabilities(const Store &store, const UserRow &user, const ChannelRow &channel);
// Throws code 17 naming the action when the capability is missing.
void requireCapability(const QStringList &capabilities, const char *capability, const QString &action);

}  // namespace dev::chat
