#include "chatkit/wire/interning.h"

namespace chatkit::wire {

UserPtr UserInterner::intern(User &&user) {
    auto it = m_users.find(user.id);
    if (it != m_users.end()) {
        if (UserPtr known = it->lock(); known && *known == user)
            return known;
    }
    auto made = std::make_shared<const User>(std::move(user));
    m_users.insert(made->id, made);
    if (++m_insertsSincePurge > 4096) {
        m_insertsSincePurge = 0;
        m_users.removeIf([](const auto &entry) { return entry.value().expired(); });
    }
    return made;
}

const QString &StringPool::get(std::string_view text) {
    auto it = m_strings.find(text);
    if (it != m_strings.end())
        return it->second;
    if (m_strings.size() > 20000)
        m_strings.clear();  // a pool of short repeated texts; unbounded input must not grow it
    return m_strings.emplace(std::string(text), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        .first->second;
}

}  // namespace chatkit::wire
