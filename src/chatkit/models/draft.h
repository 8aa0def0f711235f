#pragma once
// A message the user began to write in one channel (or thread) and has not sent: its
// text and the message it quotes. Kept per channel and user across channel switches and
// restarts.

#include "chatkit/models/message.h"

#include <optional>

namespace chatkit {

struct Draft {
    QString cid;
    QString parentId;  // empty: the channel's own composer
    QString text;
    std::optional<Message> quotedMessage;
    Timestamp updatedAt = 0;

    bool isEmpty() const { return text.trimmed().isEmpty() && !quotedMessage; }
    // The key of its composer: channel and thread.
    QString key() const { return keyOf(cid, parentId); }
    static QString keyOf(const QString &cid, const QString &parentId) { return cid + QLatin1Char('/') + parentId; }
};

}  // namespace chatkit
