// How pages of messages join the loaded window of a channel's history. Pages that
// extend the window insert their rows as one range (the view keeps its place); a page
// from elsewhere in the history replaces the window, so the list never holds a gap.

#include "chatkit/client/channel_state.h"

#include <algorithm>

namespace chatkit {

namespace {

bool before(const Message &a, const Message &b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
}

}  // namespace

const Message *ChannelState::lastDeliveredMessage() const {
    for (int row = m_messages.size() - 1; row >= 0; --row)
        if (m_messages.at(row).status == Message::Status::Sent)
            return &m_messages.at(row);
    return nullptr;
}

void ChannelState::setWindowFlags(bool older, bool newer) {
    if (older == m_hasOlder && newer == m_hasNewer)
        return;
    m_hasOlder = older;
    m_hasNewer = newer;
    if (!m_hasNewer)
        m_newestOutside.reset();
    emit messageWindowChanged();
}

// A page of the newest messages continues the window when it starts at or before the
// window's newest delivered message: nothing lies between them.
bool ChannelState::continuesWindow(const QList<Message> &newestPage) const {
    const Message *last = lastDeliveredMessage();
    return !last || newestPage.isEmpty() || !before(*last, newestPage.first());
}

// While newer messages are not loaded, a delivered message newer than the window stays
// out of it: it would sit after a gap.
bool ChannelState::staysOutOfWindow(const Message &message) const {
    if (!m_hasNewer || message.status != Message::Status::Sent)
        return false;
    if (m_messages.contains(message.id, message.createdAt))
        return false;
    const Message *last = lastDeliveredMessage();
    return last && before(*last, message);
}

void ChannelState::mergePage(QList<Message> page, const MessagePage &kind) {
    page.removeIf([](const Message &m) { return !m.showsInChannel(); });
    std::stable_sort(page.begin(), page.end(), before);
    const bool full = kind.limit > 0 && page.size() >= kind.limit;
    const bool wasEmpty = m_messages.isEmpty();
    using Kind = MessagePage::Kind;
    switch (kind.kind) {
    case Kind::Older:
        mergeRuns(page);
        setWindowFlags(full, m_hasNewer);
        break;
    case Kind::Newer:
        mergeRuns(page);
        setWindowFlags(m_hasOlder, full);
        break;
    case Kind::Around: {
        replaceWindow(page);
        const auto at = std::find_if(page.cbegin(), page.cend(), [&](const Message &m) { return m.id == kind.aroundId; });
        const int before = static_cast<int>(at - page.cbegin());
        const int after = static_cast<int>(page.size()) - before;
        if (kind.limit > 0)
            setWindowFlags(before >= kind.limit / 2, after >= kind.limit - before);
        else
            setWindowFlags(true, true);
        break;
    }
    case Kind::Latest:
    case Kind::Merge: {
        const bool continues = continuesWindow(page);
        if (continues) {
            mergeRuns(page);
        } else if (kind.kind == Kind::Merge && m_hasNewer) {
            // The reader is elsewhere in the history: the newest stay out until reached.
            if (!page.isEmpty()) {
                m_newestOutside = page.last();
                emit messagesChanged();
            }
            break;
        } else {
            replaceWindow(page);
        }
        // A first page tells whether more lie before it: surely when it was full, maybe
        // when its size was the service's choice, not when it came empty.
        const bool older = (wasEmpty || !continues) ? (kind.limit > 0 ? full : !page.isEmpty()) : m_hasOlder;
        setWindowFlags(older, false);
        break;
    }
    }
}

// Upserts a sorted page: known messages are updated in place, new ones inserted, each
// run of adjacent new rows announced as one range.
void ChannelState::mergeRuns(const QList<Message> &page) {
    int first = -1;
    int last = -1;
    auto flush = [&] {
        if (first < 0)
            return;
        if (first == last)
            emit messageInserted(first);
        else
            emit messagesInserted(first, last);
        first = last = -1;
    };
    for (const Message &m : page) {
        // A run is announced before anything lands outside it, so that a model never
        // sees rows it was not told of.
        const bool known = m_messages.contains(m.id, m.createdAt);
        const bool adjacent = last + 1 >= m_messages.size() || before(m, m_messages.at(last + 1));
        if (first >= 0 && (known || !adjacent))
            flush();
        const MessageList::Change change = m_messages.upsert(m);
        if (change.inserted && change.removedRow < 0) {
            if (first >= 0 && change.row == last + 1) {
                last = change.row;
                continue;
            }
            flush();
            first = last = change.row;
        } else {
            flush();
            applyMessageChange(change);
        }
    }
    flush();
    if (!page.isEmpty())
        emit messagesChanged();
}

// The window becomes `page`; messages not yet delivered stay (they are this user's).
void ChannelState::replaceWindow(const QList<Message> &page) {
    QList<Message> pending;
    for (int row = 0; row < m_messages.size(); ++row)
        if (m_messages.at(row).status != Message::Status::Sent)
            pending.append(m_messages.at(row));
    m_messages.clear();
    for (const Message &m : page)
        m_messages.upsert(m);
    for (const Message &m : pending)
        m_messages.upsert(m);
    emit messagesReset();
    emit messagesChanged();
}

}  // namespace chatkit
