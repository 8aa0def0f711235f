#pragma once
// Sharing of equal values across decoded payloads: a user named by a thousand messages is
// one object, and repeated short texts (cids, types, roles) one string.

#include "chatkit/models/user.h"

#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace chatkit::wire {

class UserInterner {
public:
    // The known object when an equal user was seen and is still alive, else `user` itself.
    UserPtr intern(User &&user);

private:
    QHash<QString, std::weak_ptr<const User>> m_users;
    int m_insertsSincePurge = 0;
};

class StringPool {
public:
    const QString &get(std::string_view text);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_strings;
};

}  // namespace chatkit::wire
