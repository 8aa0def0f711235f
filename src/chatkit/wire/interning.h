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

// Users by the exact content of their JSON object: a page of channels names the same few
// people a thousand times, and a user seen with the same fields is the same object without
// decoding it again. Keys are an unambiguous encoding of the object (see decode_models.cpp).
class UserMemo {
public:
    UserPtr find(std::string_view content) const;
    void remember(std::string_view content, UserPtr user);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, UserPtr, Hash, std::equal_to<>> m_users;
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
    // The last text asked for: the cids and types of a page's messages come in runs.
    std::string_view m_lastText;
    const QString *m_last = nullptr;
};

}  // namespace chatkit::wire
