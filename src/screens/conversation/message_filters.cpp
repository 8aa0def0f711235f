#include "message_filters.h"

#include "message_tests.h"
#include "roles.h"

bool isShadowedMessage(const chatkit::Message &message) {
    return message.shadowed || feShadowed(message);
}

bool defaultFilter(const chatkit::Message &message, const MessageFilterContext &context) {
    if (message.type != QLatin1String("deleted") && !isShadowedMessage(message))
        return true;
    return (!context.currentUserId.isEmpty() && message.userId() == context.currentUserId) ||
           context.canDeleteAnyMessage;
}

bool adminOnlyFilter(const chatkit::Message &message, const MessageFilterContext &context, const MembersMap &members) {
    if (!defaultFilter(message, context) || !message.user)
        return false;
    if (message.user->role != QLatin1String("user"))
        return true;
    const auto member = members.constFind(message.user->id);
    return member != members.constEnd() && isAdmin(*member);
}
