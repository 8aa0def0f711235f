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

UserPtr UserMemo::find(std::string_view content) const {
    const auto it = m_users.find(content);
    return it == m_users.end() ? nullptr : it->second;
}

void UserMemo::remember(std::string_view content, UserPtr user) {
    if (m_users.size() >= 4096)
        m_users.clear();  // bounded: it holds its users alive
    m_users.emplace(std::string(content), std::move(user));
}

const QString &StringPool::get(std::string_view text) {
    if (m_last && text == m_lastText)
        return *m_last;
    auto it = m_strings.find(text);
    if (it == m_strings.end()) {
        if (m_strings.size() > 20000)
            m_strings.clear();  // a pool of short repeated texts; unbounded input must not grow it
        it = m_strings.emplace(std::string(text), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
                 .first;
    }
    // Keys of an unordered_map stay where they are until erased.
    m_lastText = it->first;
    m_last = &it->second;
    return *m_last;
}

}  // namespace chatkit::wire
