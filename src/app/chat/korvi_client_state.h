#pragma once
// The program's client state: the kit's state that also follows application-wide bans
// ("user.banned" / "user.unbanned" without a channel). The banned flag goes to the user
// cache and, for the connected user, to the current user.

#include "chatkit/client/client_state.h"
#include "chatkit/client/event_bus.h"

#include <vector>

class KorviClientState : public chatkit::ClientState {
    Q_OBJECT
public:
    explicit KorviClientState(chatkit::ChatClient *client);

    // Cancels the two ban subscriptions.
    void dispose() override;
    bool isFollowingBans() const;

private:
    void onBan(const chatkit::Event &event, bool banned);

    std::vector<chatkit::Subscription> m_subscriptions;
};
