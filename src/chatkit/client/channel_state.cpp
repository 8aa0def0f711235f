/*
 * Holds one channel's data, members, messages, threads, reads and typing users, with hash indexes
 * from user id to row that must stay in step with the member and read lists. Changes arrive
 * through applyQuery for query answers, through setData for channel data, and through the upsert
 * and remove methods; each change emits its matching signal. setData emits nothing on its first
 * fill, the call from the constructor. The muted flag combines the channel's own flag with the
 * current user's mutes of this channel and is recomputed whenever either may have changed.
 */
#include "chatkit/client/channel_state.h"

#include "chatkit/client/chat_client.h"

namespace chatkit {

ChannelState::ChannelState(ChatClient *client, ChannelData data, QObject *parent)
    : QObject(parent), m_client(client) {
    setData(std::move(data), false);
    refreshMuted();
}

const ChannelConfig &ChannelState::config() const {
    // A shared default stands in when the data has no config, so the returned reference is always
    // valid.
    static const ChannelConfig defaults;
    return m_data.config ? *m_data.config : defaults;
}

QVariantList ChannelState::memberList() const {
    QVariantList list;
    list.reserve(m_members.size());
    for (const Member &m : m_members)
        list.append(QVariant::fromValue(m));
    return list;
}

const Member *ChannelState::member(const QString &userId) const {
    const auto row = m_memberRows.constFind(userId);
    // The pointer refers into m_members and holds only until that list changes.
    return row == m_memberRows.cend() ? nullptr : &m_members[*row];
}

// Used after whole-list changes; each row must equal the member's position, or member() returns
// the wrong entry.
void ChannelState::reindexMembers() {
    m_memberRows.clear();
    m_memberRows.reserve(m_members.size());
    for (qsizetype i = 0; i < m_members.size(); ++i)
        m_memberRows.insert(m_members[i].id(), i);
}

QVariant ChannelState::membershipVariant() const {
    return m_membership ? QVariant::fromValue(*m_membership) : QVariant();
}

const MessageList *ChannelState::thread(const QString &parentId) const {
    const auto it = m_threads.find(parentId);
    return it == m_threads.end() ? nullptr : &it->second;
}

const Message *ChannelState::lastMessage() const {
    // While newer messages are missing from the loaded run, the newest known message is kept
    // outside the list and counts as the last one.
    if (m_hasNewer && m_newestOutside)
        return &*m_newestOutside;
    return m_messages.last();
}

QVariant ChannelState::lastMessageVariant() const {
    const Message *m = lastMessage();
    return m ? QVariant::fromValue(*m) : QVariant();
}

const Message *ChannelState::findMessage(const QString &id, Timestamp at) const {
    // The channel's own list is searched first, then each thread list in turn.
    if (const Message *m = m_messages.find(id, at))
        return m;
    for (const auto &[parent, list] : m_threads)
        if (const Message *m = list.find(id, at))
            return m;
    return nullptr;
}

const Read *ChannelState::read(const QString &userId) const {
    const auto row = m_readRows.constFind(userId);
    return row == m_readRows.cend() ? nullptr : &m_reads[*row];
}

Read *ChannelState::findRead(const QString &userId) {
    const auto row = m_readRows.constFind(userId);
    return row == m_readRows.cend() ? nullptr : &m_reads[*row];
}

int ChannelState::unreadCount() const {
    const Read *r = read(currentUserId());
    return r ? r->unreadMessages : 0;
}

QList<UserPtr> ChannelState::typingUsers() const {
    QList<UserPtr> users;
    for (const Typing &t : m_typing)
        users.append(t.user);
    return users;
}

QVariantList ChannelState::typingUserList() const {
    QVariantList list;
    for (const Typing &t : m_typing)
        if (t.user)
            list.append(QVariant::fromValue(*t.user));
    return list;
}

QString ChannelState::currentUserId() const {
    return m_client ? m_client->currentUserId() : QString();
}

void ChannelState::setData(ChannelData data, bool keepAbsent) {
    // A default-constructed m_data has an empty cid and type, so only the first call (from the
    // constructor) counts as first.
    const bool first = m_data.cid.isEmpty() && m_data.type.isEmpty();
    // Optional fields missing from an update keep their old values, and lastMessageAt never moves
    // back: a stored 200 against an update of 150 stays 200.
    if (keepAbsent) {
        // An update that lacks these says nothing about them: keep what we know.
        if (!data.ownCapabilities)
            data.ownCapabilities = m_data.ownCapabilities;
        if (!data.hidden)
            data.hidden = m_data.hidden;
        if (!data.config)
            data.config = m_data.config;
        if (!data.memberCount)
            data.memberCount = m_data.memberCount;
        if (!data.createdBy)
            data.createdBy = m_data.createdBy;
        if (data.lastMessageAt < m_data.lastMessageAt)
            data.lastMessageAt = m_data.lastMessageAt;
    }
    // These differences are taken before m_data is overwritten, since the old values are gone
    // afterwards.
    const bool nameChange = data.name() != m_data.name();
    const bool imageChange = data.image() != m_data.image();
    const bool extraChange = !(data.extraData == m_data.extraData);
    const bool mutedChange = data.muted != m_data.muted;
    const bool countChange = data.memberCount != m_data.memberCount;
    // Capabilities are copied into the editable list only when the update carries some that differ
    // from it, or when none were held before; this overwrites any edits a program made.
    if (data.ownCapabilities && (!m_data.ownCapabilities || *data.ownCapabilities != m_ownCapabilities)) {
        m_ownCapabilities = *data.ownCapabilities;
        m_data = std::move(data);
        if (!first)
            emit ownCapabilitiesChanged();
    } else {
        m_data = std::move(data);
    }
    if (first)
        return;
    emit channelChanged();
    if (nameChange)
        emit nameChanged();
    if (imageChange)
        emit imageChanged();
    if (extraChange)
        emit extraDataChanged();
    if (countChange)
        emit membersChanged();
    // refreshMuted emits mutedChanged itself, and only when the combined result changes.
    if (mutedChange)
        refreshMuted();
}

void ChannelState::applyChannelData(ChannelData data) {
    setData(std::move(data), true);
}

void ChannelState::applyQuery(const ChannelStateData &state, const MessagePage &page) {
    // keepAbsent is true, so an answer that leaves out config, capabilities or the member count
    // does not erase them.
    setData(state.channel, true);
    mergePage(state.messages, page);
    // Pinned messages are replaced wholesale; the signal is skipped only when both the old and the
    // new list are empty.
    if (!state.pinnedMessages.isEmpty() || !m_pinned.isEmpty()) {
        m_pinned = state.pinnedMessages;
        emit pinnedMessagesChanged();
    }

    // The answer counts as complete when no member count is known or it holds at least that many
    // members. With a count of 120 and 100 members returned, the 100 are merged and the other
    // loaded members are kept.
    const bool complete = !m_data.memberCount || state.members.size() >= *m_data.memberCount;
    if (complete) {
        m_members = state.members;
        reindexMembers();
        emit membersChanged();
    } else if (!state.members.isEmpty()) {
        upsertMembers(state.members);
    }
    const bool hadMembership = m_membership.has_value();
    // The answer's membership replaces the old one; when it has none, the current user's member
    // entry fills in.
    m_membership = state.membership;
    if (!m_membership) {
        // Older services leave membership out: a member entry for us says the same.
        if (const Member *me = member(currentUserId()))
            m_membership = *me;
    }
    if (hadMembership || m_membership)
        emit membershipChanged();

    for (const Read &r : state.reads)
        readOf(r.user) = r;
    if (!state.reads.isEmpty())
        emit readsChanged();
    // The watcher count changes only when the answer carries one that differs from the held count.
    if (state.watcherCount && *state.watcherCount != m_watcherCount) {
        m_watcherCount = *state.watcherCount;
        emit watcherCountChanged();
    }
    refreshMuted();
}

void ChannelState::applyMessageChange(const MessageList::Change &change) {
    // A message that moved is reported as a removal and then an insertion at its new row, in that
    // order, so list models keep their rows consistent.
    if (change.removedRow >= 0) {
        emit messageRemoved(change.removedRow);
        emit messageInserted(change.row);
    } else if (change.inserted) {
        emit messageInserted(change.row);
    } else {
        emit messageUpdated(change.row);
    }
}

bool ChannelState::upsertInto(MessageList &list, const Message &message, bool isMainList) {
    const MessageList::Change change = list.upsert(message);
    // Only the channel's own list emits row signals; thread lists report through threadChanged.
    if (isMainList)
        applyMessageChange(change);
    return change.inserted;
}

bool ChannelState::upsertMessage(const Message &message) {
    bool inserted = false;
    // A reply goes into its thread's list and, when it also shows in the channel, into the main
    // list too; the result is true if either list gained it.
    if (!message.parentId.isEmpty()) {
        inserted = upsertInto(m_threads[message.parentId], message, false);
        emit threadChanged(message.parentId);
    }
    if (message.showsInChannel()) {
        // A message that would leave a gap in the loaded run is held as the newest outside message
        // instead, and only the thread's result is returned.
        if (staysOutOfWindow(message)) {
            m_newestOutside = message;
            emit messagesChanged();
            return inserted;
        }
        inserted = upsertInto(m_messages, message, true) || inserted;
        emit messagesChanged();
    }
    return inserted;
}

void ChannelState::removeMessage(const QString &id) {
    // A negative row means the id was not in the main list.
    const int row = m_messages.remove(id);
    if (row >= 0) {
        emit messageRemoved(row);
        emit messagesChanged();
    }
    // The message is also removed from every thread that holds it.
    for (auto &[parent, list] : m_threads)
        if (list.remove(id) >= 0)
            emit threadChanged(parent);
}

void ChannelState::setThreadReplies(const QString &parentId, const QList<Message> &replies) {
    MessageList &list = m_threads[parentId];
    for (const Message &m : replies)
        list.upsert(m);
    emit threadChanged(parentId);
}

void ChannelState::upsertMembers(const QList<Member> &members) {
    if (members.isEmpty())
        return;
    const QString me = currentUserId();
    m_members.reserve(m_members.size() + members.size());
    for (const Member &m : members) {
        const auto row = m_memberRows.constFind(m.id());
        // An existing member is replaced in place; a new one is indexed at the row it is appended
        // to, so no full reindex is needed.
        if (row != m_memberRows.cend()) {
            m_members[*row] = m;
        } else {
            m_memberRows.insert(m.id(), m_members.size());
            m_members.append(m);
        }
        if (m.id() == me)
            updateMembership(m);
    }
    emit membersChanged();
}

void ChannelState::replaceMembers(const QList<Member> &members) {
    m_members = members;
    reindexMembers();
    // Membership is updated only when the current user is in the new list; otherwise it keeps its
    // earlier value.
    if (const Member *me = member(currentUserId()))
        updateMembership(*me);
    emit membersChanged();
}

void ChannelState::removeMembers(const QStringList &userIds) {
    const qsizetype before = m_members.size();
    const QSet<QString> removed(userIds.cbegin(), userIds.cend());
    m_members.removeIf([&](const Member &m) { return removed.contains(m.id()); });
    // removeIf shifts the later rows, so the index is rebuilt whenever anything was removed.
    if (m_members.size() != before) {
        reindexMembers();
        emit membersChanged();
    }
    // Membership is dropped when the current user's id is among those removed.
    if (m_membership && userIds.contains(m_membership->id())) {
        m_membership.reset();
        emit membershipChanged();
    }
}

void ChannelState::updateMembership(const Member &member) {
    m_membership = member;
    emit membershipChanged();
}

void ChannelState::setMuted(bool muted) {
    m_data.muted = muted;
    refreshMuted();
}

void ChannelState::refreshMuted() {
    // The current user's mutes are checked against the current time, and the signal fires only
    // when the combined flag changes.
    bool muted = m_data.muted.value_or(false);
    if (m_client) {
        if (const auto &me = m_client->state()->currentUser())
            muted = muted || me->isChannelMuted(m_data.cid, nowTimestamp());
    }
    if (muted != m_muted) {
        m_muted = muted;
        emit mutedChanged();
    }
}

void ChannelState::markReadLocally() {
    Read *r = findRead(currentUserId());
    // Without a read entry for the current user nothing changes and no signal is emitted.
    if (!r)
        return;
    r->unreadMessages = 0;
    r->lastRead = nowTimestamp();
    // The last message may be the one held outside the loaded list, so its id becomes the last
    // read message.
    if (const Message *last = lastMessage())
        r->lastReadMessageId = last->id;
    emit readsChanged();
}

Read &ChannelState::readOf(const UserPtr &user) {
    // A null user is keyed by the empty id.
    const QString id = user ? user->id : QString();
    if (Read *known = findRead(id))
        return *known;
    // The row is recorded before the append, so it equals the new entry's position.
    m_readRows.insert(id, m_reads.size());
    Read read;
    read.user = user;
    m_reads.append(std::move(read));
    return m_reads.last();
}

void ChannelState::replaceUser(const UserPtr &user) {
    const QString &id = user->id;
    auto swap = [&](UserPtr &p) {
        // Only a different object with the same id is swapped, so passing the record already held
        // changes nothing and emits nothing.
        if (p && p != user && p->id == id) {
            p = user;
            return true;
        }
        return false;
    };
    bool members = false;
    for (Member &m : m_members)
        members = swap(m.user) || members;
    if (m_membership)
        swap(m_membership->user);
    if (members)
        emit membersChanged();
    bool reads = false;
    for (Read &r : m_reads)
        reads = swap(r.user) || reads;
    if (reads)
        emit readsChanged();
    for (int row = 0; row < m_messages.size(); ++row) {
        const Message &m = m_messages.at(row);
        if (m.user && m.user != user && m.user->id == id) {
            // Messages are copied, given the new user and written back with replaceAt, with one
            // messageUpdated per changed row.
            Message copy = m;
            copy.user = user;
            m_messages.replaceAt(row, std::move(copy));
            emit messageUpdated(row);
        }
    }
    for (auto it = m_typing.begin(); it != m_typing.end(); ++it)
        swap(it->user);
}

}  // namespace chatkit
