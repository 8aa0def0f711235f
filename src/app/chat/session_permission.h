#pragma once
// The send restriction of a channel, kept in its custom data under "session_permission":
// "shadowed" (ordinary members' messages are silently shadowed) or "ban" (they may not
// send). No value means no restriction.

#include <QObject>
#include <QString>

#include <optional>

class SessionPermission {
    Q_GADGET

public:
    enum Value { shadowed, ban };
    Q_ENUM(Value)

    // The channel custom-data key that holds the value's name.
    static constexpr const char *key = "session_permission";

    // The value whose name is exactly `text`; none for any other text.
    static std::optional<Value> fromString(const std::optional<QString> &text);
    // "shadowed" or "ban", as stored.
    static QString name(Value value);
    // "SessionPermission.shadowed", "SessionPermission.ban".
    static QString toString(Value value);
};
