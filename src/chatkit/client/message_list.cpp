#include "chatkit/client/message_list.h"

#include <algorithm>

namespace chatkit {

namespace {
bool before(Timestamp t1, const QString &id1, Timestamp t2, const QString &id2) {
    return t1 != t2 ? t1 < t2 : id1 < id2;
}
}  // namespace

int MessageList::lowerBound(Timestamp t, const QString &id) const {
    // New messages come last almost always: check the end before searching.
    if (m_items.isEmpty() || before(m_items.last().createdAt, m_items.last().id, t, id))
        return size();
    const auto it = std::lower_bound(m_items.cbegin(), m_items.cend(), std::pair<Timestamp, const QString &>(t, id),
                                     [](const Message &m, const std::pair<Timestamp, const QString &> &key) {
                                         return before(m.createdAt, m.id, key.first, key.second);
                                     });
    return static_cast<int>(it - m_items.cbegin());
}

int MessageList::indexOf(const QString &id) const {
    const auto key = m_keys.constFind(id);
    if (key == m_keys.cend())
        return -1;
    const int row = lowerBound(*key, id);
    return row < size() && m_items.at(row).id == id ? row : -1;
}

const Message *MessageList::find(const QString &id) const {
    const int row = indexOf(id);
    return row < 0 ? nullptr : &m_items.at(row);
}

MessageList::Change MessageList::upsert(Message message) {
    Change change;
    const int old = indexOf(message.id);
    if (old >= 0 && m_items.at(old).createdAt == message.createdAt) {
        m_items[old] = std::move(message);
        change.row = old;
        return change;
    }
    if (old >= 0) {
        m_items.removeAt(old);
        change.removedRow = old;
    } else {
        change.inserted = true;
    }
    const int row = lowerBound(message.createdAt, message.id);
    m_keys.insert(message.id, message.createdAt);
    m_items.insert(row, std::move(message));
    change.row = row;
    return change;
}

int MessageList::remove(const QString &id) {
    const int row = indexOf(id);
    if (row < 0)
        return -1;
    m_items.removeAt(row);
    m_keys.remove(id);
    return row;
}

bool MessageList::replaceAt(int row, Message message) {
    if (row < 0 || row >= size() || m_items.at(row).id != message.id ||
        m_items.at(row).createdAt != message.createdAt)
        return false;
    m_items[row] = std::move(message);
    return true;
}

int MessageList::removeOlderThan(Timestamp t) {
    if (t == 0) {
        const int n = size();
        clear();
        return n;
    }
    int n = 0;
    while (n < size() && m_items.at(n).createdAt < t)
        m_keys.remove(m_items.at(n++).id);
    m_items.remove(0, n);
    return n;
}

void MessageList::clear() {
    m_items.clear();
    m_keys.clear();
}

}  // namespace chatkit
