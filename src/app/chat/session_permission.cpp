/*
 * Maps the stored send-restriction names to the enum and back; reading compares exactly, so any
 * difference in case or spacing yields no value.
 */
#include "chat/session_permission.h"

std::optional<SessionPermission::Value> SessionPermission::fromString(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    for (Value v : {shadowed, ban})
        if (*text == name(v))
            return v;
    return std::nullopt;
}

QString SessionPermission::name(Value value) {
    // Any value other than shadowed is named "ban".
    return value == shadowed ? QStringLiteral("shadowed") : QStringLiteral("ban");
}

QString SessionPermission::toString(Value value) {
    return QStringLiteral("SessionPermission.") + name(value);
}
