/*
 * Decides which messages the channel page shows, from a context holding the signed-in user's id
 * and whether that user may delete any message. adminOnlyFilter narrows defaultFilter to authors
 * whose role is not "user" or who are admins in the members map.
 */
#include "message_filters.h"

#include "message_tests.h"
#include "roles.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

bool isShadowedMessage(const chatkit::Message &message) {
    return message.shadowed || feShadowed(message);
}

bool defaultFilter(const chatkit::Message &message, const MessageFilterContext &context) {
    if (message.type != QLatin1String("deleted") && !isShadowedMessage(message))
        return true;
    // The empty-id check keeps a missing reader id from matching messages whose user id is also
    // empty.
    return (!context.currentUserId.isEmpty() && message.userId() == context.currentUserId) ||
           context.canDeleteAnyMessage;
}

bool adminOnlyFilter(const chatkit::Message &message, const MessageFilterContext &context, const MembersMap &members) {
    // A message without a user record never passes here.
    if (!defaultFilter(message, context) || !message.user)
        return false;
    // Any role but "user" passes without a member lookup; a plain user must be a member for whom
    // isAdmin holds.
    if (message.user->role != QLatin1String("user"))
        return true;
    const auto member = members.constFind(message.user->id);
    return member != members.constEnd() && isAdmin(*member);
}

MessageFilterContext filterContextOf(const chatkit::Channel *channel) {
    // Without a channel, client or state, the context has an empty id and no delete right, so only
    // ordinary, unshadowed messages pass.
    const chatkit::ChannelState *state = channel ? channel->state() : nullptr;
    return {channel && channel->client() ? channel->client()->currentUserId() : QString(),
            state && state->hasCapability(QStringLiteral("delete-any-message"))};
}
