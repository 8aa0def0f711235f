/*
 * Implements the copy-on-write details block of Message and the lists and maps its Q_PROPERTYs
 * read.
 */
#include "chatkit/models/message.h"

namespace chatkit {

const MessageDetails &Message::details() const {
    // One static empty block answers every message without details, so reading never allocates.
    static const MessageDetails none;
    return m_details ? *m_details : none;
}

MessageDetails &Message::editDetails() {
    // Copies when there is no block or another message shares it (use_count above 1), so edits
    // never show in other copies.
    if (!m_details || m_details.use_count() > 1)
        m_details = std::make_shared<const MessageDetails>(m_details ? *m_details : MessageDetails());
    return const_cast<MessageDetails &>(*m_details);
}

QVariantList Message::attachmentList() const {
    QVariantList list;
    list.reserve(attachments.size());
    for (const Attachment &a : attachments)
        list.append(QVariant::fromValue(a));
    return list;
}

// Null entries in mentionedUsers are skipped.
QVariantList Message::mentionedUserList() const {
    QVariantList list;
    for (const UserPtr &u : details().mentionedUsers)
        if (u)
            list.append(QVariant::fromValue(*u));
    return list;
}

QVariantMap Message::reactionCountMap() const {
    QVariantMap map;
    const auto &counts = details().reactionCounts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

}  // namespace chatkit
