#pragma once
// Which messages the channel page shows. Ordinary readers see neither deleted nor
// shadowed messages (by the service or sent in shadowed mode); the author and whoever may
// delete any message still see them. The administrators-only view keeps, of those, the
// messages of staff and of the channel's managers.

#include "chatkit/models/member.h"
#include "chatkit/models/message.h"

#include <QHash>

// user id -> the channel's member record
using MembersMap = QHash<QString, chatkit::Member>;

namespace chatkit {
class Channel;
}

struct MessageFilterContext {
    QString currentUserId;
    bool canDeleteAnyMessage = false;
};

// The reader and rights of the signed-in user in `channel` (none without a channel).
MessageFilterContext filterContextOf(const chatkit::Channel *channel);

bool defaultFilter(const chatkit::Message &message, const MessageFilterContext &context);
bool adminOnlyFilter(const chatkit::Message &message, const MessageFilterContext &context, const MembersMap &members);

// Shadowed by the service or sent in shadowed mode.
bool isShadowedMessage(const chatkit::Message &message);
