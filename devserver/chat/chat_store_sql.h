#pragma once
// Binding helpers shared by the chat store's source files.

#include "util.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dev::chat::sql {

// Empty text binds as NULL, for optional columns.
inline QVariant nullable(const QString &text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A null QString binds as SQL NULL; columns that hold text always get a text.
inline QVariant text(const QString &value) {
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// An expiry time that has passed (no expiry never passes).
inline bool expired(const QString &expires) {
    return !expires.isEmpty() && parseIsoTime(expires) <= QDateTime::currentDateTimeUtc();
}

inline constexpr const char *kMessageColumns =
    "seq, id, cid, user_id, type, text, parent_id, show_in_channel, quoted_message_id, attachments, "
    "mentioned_users, custom, pinned, pinned_at, pinned_by, pin_expires, silent, shadowed, reply_count, "
    "deleted_reply_count, created_at, updated_at, deleted_at, text_updated_at";

}  // namespace dev::chat::sql
