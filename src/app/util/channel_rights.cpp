/*
 * Derives the two rights from the channel state's capability list, after first applying the
 * customer-service gate.
 */
#include "util/channel_rights.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "util/channel_kinds.h"
#include "util/roles.h"

ChannelRights channelRights(const chatkit::Channel &channel) {
    const chatkit::ChannelState *state = channel.state();
    const chatkit::ChatClient *client = channel.client();
    // Without a client, a customer-service channel grants nothing; other channels pass this gate
    // whoever is signed in.
    const bool baseRight = !isCustomerService(channel) || (client && isAdminUser(client->currentUser()));
    // With no loaded state there is no capability list, so both rights stay false.
    if (!baseRight || !state)
        return {};
    return {state->hasCapability(QStringLiteral("update-channel-members")),
            state->hasCapability(QStringLiteral("update-channel"))};
}
