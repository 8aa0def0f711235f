#pragma once
// Messages and reactions: sending, editing, pinning, deleting, and reading them back as
// one reader sees them.

#include "chat_parts.h"

namespace dev::chat {

class MessageOps : public ChatOps {
public:
    explicit MessageOps(ChatParts &parts);

    // system: a message that goes with a channel change (no send permission needed).
    // at: the creation time, for demo data written in the past.
    MessageRow sendMessage(const UserRow &actor, const QString &cid, const Json &request, bool system = false,
                           const QString &at = {});
    MessageRow updateMessage(const UserRow &actor, const QString &id, const Json &request);
    MessageRow patchMessage(const UserRow &actor, const QString &id, const Json &set, const QStringList &unset);
    MessageRow deleteMessage(const UserRow &actor, const QString &id, bool hard);
    MessageRow requireMessage(const QString &id, const UserRow &reader);
    Json sendReaction(const UserRow &actor, const QString &messageId, const Json &reaction, bool enforceUnique);
    Json deleteReaction(const UserRow &actor, const QString &messageId, const QString &type);

    // Reads (chat_message_reads.cpp)
    // The message as the viewer sees it (own reactions).
    Json view(const MessageRow &message, const UserRow &viewer) const;
    // A message the viewer may read, with its channel.
    Json viewWithChannel(const UserRow &viewer, const QString &id);
    // A page of a thread's replies (parent: from requireMessage), oldest first unless newestFirst.
    Json replies(const UserRow &viewer, const MessageRow &parent, const MessagePage &page, bool newestFirst);
    // A page of a message's reactions (message: from requireMessage).
    Json reactions(const MessageRow &message, int limit, int offset);

private:
    void announceMessage(const char *type, const ChannelRow &channel, const MessageRow &message, Json extra = Json::object());
    // Sends a reaction event and gives the answer of the reaction call.
    Json announceReaction(const char *type, const UserRow &actor, const ChannelRow &channel, const MessageRow &message,
                          const ReactionRow &reaction);
    void saveMessageEdit(const UserRow &actor, MessageRow &message, const QString &oldText);
    void applyPin(const UserRow &actor, const ChannelRow &channel, MessageRow &message, bool pinned, const Json &expires);
};

}  // namespace dev::chat
