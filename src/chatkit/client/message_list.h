#pragma once
// The messages of one list (a channel's main list, or one thread), oldest first and at
// most one per id. Ordered by creation time, then id, so that a page merged twice, or an
// event that repeats a message already loaded, changes nothing.
//
// Lookups by id with the creation time are binary searches. Only messages this client
// has not yet had accepted by the service may still change their time; those few are
// searched one by one.

#include "chatkit/models/message.h"

#include <QList>

#include <memory>
#include <vector>

namespace chatkit {

class MessageList {
public:
    struct Change {
        int removedRow = -1;   // the row it left when it moved to a new place
        int row = -1;          // its row now
        bool inserted = false;  // new in the list (not an update of a known id)
    };

    MessageList() = default;
    MessageList(MessageList &&) noexcept = default;
    MessageList &operator=(MessageList &&) noexcept = default;

    int size() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const Message &at(int row) const { return *m_items[static_cast<size_t>(row)]; }
    const Message *last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    QList<Message> toList() const;

    // `at`, the message's creation time, makes the search fast; 0 when unknown.
    int indexOf(const QString &id, Timestamp at = 0) const;
    const Message *find(const QString &id, Timestamp at = 0) const;
    bool contains(const QString &id, Timestamp at = 0) const { return indexOf(id, at) >= 0; }

    // Inserts, or replaces the message with the same id (moving it when its time changed).
    Change upsert(Message message);
    // Row it had, or -1.
    int remove(const QString &id, Timestamp at = 0);
    // Replaces one known message in place (same id and time); false otherwise.
    bool replaceAt(int row, Message message);
    // Drops the messages created before `t` (all with t == 0); returns how many.
    int removeOlderThan(Timestamp t);
    void clear();

private:
    int lowerBound(Timestamp t, const QString &id) const;
    void track(const Message &message);

    std::vector<std::unique_ptr<Message>> m_items;
    QList<QString> m_unsettled;  // ids of messages whose time may still change
};

}  // namespace chatkit
