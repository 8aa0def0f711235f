#pragma once
// Mention suggestions of a composer: each candidate a map {"id", "name", "image"}, and
// the chosen one written in place of what was typed after the at sign.

#include "chatkit/controllers/message_input_controller.h"
#include "chatkit/models/user.h"

#include <QVariantList>

namespace chatkit {
class ChatClient;
}

QVariantMap mentionCandidate(const chatkit::User &user);

// Writes "@name " over the "@query" typed last. Returns the user to mention (the
// client's record, or one made from the candidate); null when `userId` is not a candidate.
chatkit::UserPtr insertMention(chatkit::MessageInputController &input, chatkit::ChatClient *client,
                               const QVariantList &candidates, const QString &userId, const QString &query);
