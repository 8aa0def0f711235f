/*
 * Extends the kit's client state so that application-wide ban and unban events update the cached
 * user, and the current user when it is the connected one. The constructor subscribes to both
 * events, and dispose empties the subscription list.
 */
#include "chat/korvi_client_state.h"

#include "chatkit/client/chat_client.h"

#include <stdexcept>

using namespace chatkit;

KorviClientState::KorviClientState(ChatClient *client) : ClientState(client) {
    m_subscriptions.push_back(client->on({EventType::UserBanned}, [this](const Event &e) { onBan(e, true); }));
    m_subscriptions.push_back(client->on({EventType::UserUnbanned}, [this](const Event &e) { onBan(e, false); }));
}

void KorviClientState::dispose() {
    m_subscriptions.clear();
}

bool KorviClientState::isFollowingBans() const {
    // all_of is true on an empty list, so without the emptiness test a disposed state would still
    // report that it follows bans.
    return std::all_of(m_subscriptions.begin(), m_subscriptions.end(), [](const Subscription &s) { return s.isActive(); }) &&
           !m_subscriptions.empty();
}

void KorviClientState::onBan(const Event &event, bool banned) {
    // Events without a user are ignored as well.
    if (event.hasChannel() || !event.user)
        return;  // a channel's ban is the channel's business
    const auto &me = currentUser();
    if (!me)
        throw std::runtime_error("a ban event arrived while no user is connected");
    User user = *event.user;
    user.banned = banned;
    // The connected user's own record gets the same flag, so both views of that user agree.
    if (user.id == me->id) {
        OwnUser own = *me;
        own.banned = banned;
        setCurrentUser(std::move(own));
    }
    updateUser(std::make_shared<const User>(std::move(user)));
}
