#include "chatkit/models/message.h"

namespace chatkit {

QVariantList Message::attachmentList() const {
    QVariantList list;
    list.reserve(attachments.size());
    for (const Attachment &a : attachments)
        list.append(QVariant::fromValue(a));
    return list;
}

QVariantList Message::mentionedUserList() const {
    QVariantList list;
    for (const UserPtr &u : mentionedUsers)
        if (u)
            list.append(QVariant::fromValue(*u));
    return list;
}

QVariantMap Message::reactionCountMap() const {
    QVariantMap map;
    for (auto it = reactionCounts.cbegin(); it != reactionCounts.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

}  // namespace chatkit
