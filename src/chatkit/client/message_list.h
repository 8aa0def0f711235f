#pragma once
// The messages of one list (a channel's main list, or one thread), oldest first and at
// most one per id. Ordered by creation time, then id, so that a page merged twice, or an
// event that repeats a message already loaded, changes nothing.

#include "chatkit/models/message.h"

#include <QHash>
#include <QList>

namespace chatkit {

class MessageList {
public:
    struct Change {
        int removedRow = -1;   // the row it left when it moved or was replaced at a new place
        int row = -1;          // its row now
        bool inserted = false;  // new in the list (not an update of a known id)
    };

    int size() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<Message> &items() const { return m_items; }
    const Message &at(int row) const { return m_items.at(row); }
    const Message *find(const QString &id) const;
    int indexOf(const QString &id) const;
    bool contains(const QString &id) const { return m_keys.contains(id); }

    // Inserts, or replaces the message with the same id (moving it when its time changed).
    Change upsert(Message message);
    // Row it had, or -1.
    int remove(const QString &id);
    // Replaces one known message in place (same id and time); false when unknown.
    bool replaceAt(int row, Message message);
    // Drops the messages created before `t` (all with t == 0); returns how many.
    int removeOlderThan(Timestamp t);
    void clear();

private:
    int lowerBound(Timestamp t, const QString &id) const;

    QList<Message> m_items;
    QHash<QString, Timestamp> m_keys;  // id -> creation time it is sorted by
};

}  // namespace chatkit
