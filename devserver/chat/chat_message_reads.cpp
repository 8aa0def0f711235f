/*
 * Read-only message views: each one renders stored rows through m_render for the given viewer.
 * viewWithChannel first checks read access through requireMessage and adds the channel when it
 * still exists.
 */
#include "chat_messages.h"

#include <algorithm>

namespace dev::chat {

Json MessageOps::view(const MessageRow &message, const UserRow &viewer) const {
    return m_render.message(message, viewer.id);
}

Json MessageOps::viewWithChannel(const UserRow &viewer, const QString &id) {
    const MessageRow message = requireMessage(id, viewer);
    Json out = m_render.message(message, viewer.id);
    if (const ChannelRow *c = m_store.channel(message.cid))
        out["channel"] = m_render.channel(*c, viewer);
    return out;
}

Json MessageOps::replies(const UserRow &viewer, const MessageRow &parent, const MessagePage &page, bool newestFirst) {
    Json messages = m_render.messages(m_store.replies(parent.id, page), viewer.id);
    // The store returns replies in the page's order; newestFirst reverses that rendered list.
    if (newestFirst)
        std::reverse(messages.begin(), messages.end());
    return messages;
}

Json MessageOps::reactions(const MessageRow &message, int limit, int offset) {
    Json reactions = Json::array();
    for (const ReactionRow &r : m_store.reactions(message.id, limit, offset))
        reactions.push_back(m_render.reaction(r));
    return reactions;
}

}  // namespace dev::chat
