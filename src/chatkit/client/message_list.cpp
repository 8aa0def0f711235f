/*
 * Keeps messages as unique_ptrs in a vector sorted by (createdAt, id), so lookups with a known
 * time are binary searches and upsert places a message by the same order. Ids of messages whose
 * status is not Sent are kept in m_unsettled; for those indexOf falls back to a linear scan from
 * the newest, since their stored time may differ from the one the caller passes.
 */
#include "chatkit/client/message_list.h"

#include <algorithm>

namespace chatkit {

namespace {
// Ties on time are broken by id, so messages created at the same instant still have one fixed
// order.
bool before(Timestamp t1, const QString &id1, Timestamp t2, const QString &id2) {
    return t1 != t2 ? t1 < t2 : id1 < id2;
}
}  // namespace

QList<Message> MessageList::toList() const {
    QList<Message> list;
    list.reserve(size());
    for (const auto &m : m_items)
        list.append(*m);
    return list;
}

int MessageList::lowerBound(Timestamp t, const QString &id) const {
    // New messages come last almost always: check the end before searching.
    if (m_items.empty() || before(m_items.back()->createdAt, m_items.back()->id, t, id))
        return size();
    // Finds the first row not before (t, id), where that key is or would be inserted; the dummy 0
    // value is ignored by the comparator.
    const auto it = std::lower_bound(m_items.cbegin(), m_items.cend(), 0, [&](const std::unique_ptr<Message> &m, int) {
        return before(m->createdAt, m->id, t, id);
    });
    return static_cast<int>(it - m_items.cbegin());
}

int MessageList::indexOf(const QString &id, Timestamp at) const {
    if (at != 0) {
        const int row = lowerBound(at, id);
        if (row < size() && m_items[static_cast<size_t>(row)]->id == id)
            return row;
        // A miss at the given time is final for a settled id; an unsettled one may sit under
        // another time, so it is scanned for.
        if (!m_unsettled.contains(id))
            return -1;
    }
    for (int row = size() - 1; row >= 0; --row)
        if (m_items[static_cast<size_t>(row)]->id == id)
            return row;
    return -1;
}

const Message *MessageList::find(const QString &id, Timestamp at) const {
    const int row = indexOf(id, at);
    return row < 0 ? nullptr : m_items[static_cast<size_t>(row)].get();
}

void MessageList::track(const Message &message) {
    // Any status other than Sent marks the id unsettled; Sent takes it off the list.
    const bool unsettled = message.status != Message::Status::Sent;
    if (unsettled && !m_unsettled.contains(message.id))
        m_unsettled.append(message.id);
    else if (!unsettled && !m_unsettled.isEmpty())
        m_unsettled.removeOne(message.id);
}

MessageList::Change MessageList::upsert(Message message) {
    Change change;
    const int old = indexOf(message.id, message.createdAt);  // before track(): it may settle the id
    track(message);
    // Same id at the same time: replaced in place, with removedRow -1 and inserted false.
    if (old >= 0 && m_items[static_cast<size_t>(old)]->createdAt == message.createdAt) {
        *m_items[static_cast<size_t>(old)] = std::move(message);
        change.row = old;
        return change;
    }
    std::unique_ptr<Message> item;
    // The time changed, so the entry is moved. Example: rows 0 and 1 older than 5, row 2 at t=5,
    // rows 3 and 4 at t=7 and 8; the message comes back with t=9, is erased from row 2, and
    // lowerBound gives 4, so removedRow 2 and row 4.
    if (old >= 0) {
        item = std::move(m_items[static_cast<size_t>(old)]);
        m_items.erase(m_items.begin() + old);
        *item = std::move(message);
        change.removedRow = old;
    } else {
        item = std::make_unique<Message>(std::move(message));
        change.inserted = true;
    }
    // Computed after the erase, so the row is an index in the final list.
    const int row = lowerBound(item->createdAt, item->id);
    m_items.insert(m_items.begin() + row, std::move(item));
    change.row = row;
    return change;
}

int MessageList::remove(const QString &id, Timestamp at) {
    const int row = indexOf(id, at);
    if (row < 0)
        return -1;
    m_items.erase(m_items.begin() + row);
    m_unsettled.removeOne(id);
    return row;
}

bool MessageList::replaceAt(int row, Message message) {
    if (row < 0 || row >= size())
        return false;
    Message &known = *m_items[static_cast<size_t>(row)];
    // Only the same id and time may replace in place; any other pair could break the sort order.
    if (known.id != message.id || known.createdAt != message.createdAt)
        return false;
    track(message);
    known = std::move(message);
    return true;
}

int MessageList::removeOlderThan(Timestamp t) {
    // t == 0 empties the list, m_unsettled included.
    if (t == 0) {
        const int n = size();
        clear();
        return n;
    }
    int n = 0;
    // Sorted oldest first, so the older messages are a prefix; their ids leave m_unsettled as they
    // go.
    while (n < size() && m_items[static_cast<size_t>(n)]->createdAt < t)
        m_unsettled.removeOne(m_items[static_cast<size_t>(n++)]->id);
    m_items.erase(m_items.begin(), m_items.begin() + n);
    return n;
}

void MessageList::clear() {
    m_items.clear();
    m_unsettled.clear();
}

}  // namespace chatkit
