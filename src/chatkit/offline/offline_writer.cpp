/*
 * OfflineWriter gathers changes into one pending PersistenceBatch and passes it to the store's
 * write after a single-shot 250 ms pause. Later changes join the batch already waiting. Outbox
 * changes instead flush at once, taking all that waits with them. Every entry point does nothing
 * while isActive() is false. PersistenceBatch::append merges batches, and queryKey names a query
 * by a hash of its filter and sort.
 */
#include "chatkit/offline/offline_writer.h"

#include "chatkit/client/channel_state.h"

#include <QCryptographicHash>

namespace chatkit {

OfflineWriter::OfflineWriter(PersistenceClient *store, QObject *parent) : QObject(parent), m_store(store) {
    // One shot: each batch restarts the timer only through schedule.
    m_timer.setSingleShot(true);
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &OfflineWriter::flush);
}

// An active timer is not restarted, so the first pending change fixes the deadline. Changes at 0,
// 100 and 200 ms are all written at 250 ms, even under a steady stream.
void OfflineWriter::schedule() {
    if (!m_timer.isActive())
        m_timer.start();
}

void OfflineWriter::flush() {
    // Stopped first, so an early flush from the outbox cancels the pending timeout, which would
    // otherwise find nothing left.
    m_timer.stop();
    if (m_pending.isEmpty() || !isActive())
        return;
    // std::exchange empties m_pending before the write, so changes arriving later start a fresh
    // batch.
    m_store->write(std::exchange(m_pending, {}));
}

void OfflineWriter::channelStates(const QList<ChannelStateData> &states) {
    if (!isActive() || states.isEmpty())
        return;
    m_pending.channelStates.append(states);
    schedule();
}

void OfflineWriter::queryResult(const QString &key, const QStringList &cids, bool replace) {
    if (!isActive())
        return;
    m_pending.queries.append({key, cids, replace});
    schedule();
}

void OfflineWriter::message(const Message &message) {
    if (!isActive())
        return;
    m_pending.messages.append(message);
    schedule();
}

// Outbox changes go to the store at once (with whatever waits before them), not after
// the usual pause: a program killed while sending finds the message on its next start.
void OfflineWriter::outboxAdd(const Message &message) {
    if (!isActive())
        return;
    m_pending.outboxAdded.append(message);
    flush();
}

void OfflineWriter::outboxRemove(const QString &messageId) {
    if (!isActive())
        return;
    m_pending.outboxRemoved.append(messageId);
    flush();
}

// Deleted channels and user changes are recorded from the event alone. Other types need the
// channel's state, and they store the state's copies of messages, reads and channel data rather
// than the event's own.
void OfflineWriter::event(const Event &e, const ChannelState *state) {
    if (!isActive())
        return;
    const QString &t = e.type;
    if (t == EventType::ChannelDeleted || t == EventType::NotificationChannelDeleted ||
        t == EventType::NotificationRemovedFromChannel) {
        m_pending.deletedChannels.append(e.cid);
    } else if (t == EventType::UserUpdated || t == EventType::UserPresenceChanged) {
        if (e.user)
            m_pending.users.append(e.user);
    } else if (state) {
        if (e.message) {
            // A hard delete removes the row. Any other message event stores the message as the
            // state holds it, and nothing is stored when the state does not know the id.
            if (t == EventType::MessageDeleted && e.hardDelete) {
                m_pending.deletedMessageIds.append(e.message->id);
            } else if (const Message *known = state->findMessage(e.message->id)) {
                m_pending.messages.append(*known);
            }
        }
        if (t == EventType::MemberRemoved && e.member) {
            // Recorded as (cid, member id); id() falls back to the user's id.
            m_pending.removedMembers.append({e.cid, e.member->id()});
        } else if (e.member && (t == EventType::MemberAdded || t == EventType::MemberUpdated)) {
            // members and memberCids grow in step, so index i of one belongs to index i of the
            // other. reads and readCids follow the same rule.
            m_pending.members.append(*e.member);
            m_pending.memberCids.append(e.cid);
        }
        if (t == EventType::MessageRead || t == EventType::MessageNew) {
            // Every read of the channel is rewritten, since a new message changes the unread
            // counts of its readers.
            for (const Read &r : state->reads()) {
                m_pending.reads.append(r);
                m_pending.readCids.append(e.cid);
            }
        }
        // Any "channel." type, or an event carrying a channel object, stores the state's current
        // channel data.
        if (t.startsWith(QLatin1String("channel.")) || e.channel)
            m_pending.channels.append(state->data());
    }
    // Skips the timer when the event added nothing and nothing was waiting.
    if (!m_pending.isEmpty())
        schedule();
}

// The SHA-1 hex of the dumped filter, "|" and the dumped sort, so the same filter and sort always
// give the same 40-character key.
QString queryKey(const Json &filter, const Json &sort) {
    const std::string text = filter.dump() + "|" + sort.dump();
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha1).toHex());
}

// forgetDrafts alone makes a batch non-empty. memberCids and readCids are left out because they
// only pair with members and reads.
bool PersistenceBatch::isEmpty() const {
    return channelStates.isEmpty() && channels.isEmpty() && messages.isEmpty() && deletedMessageIds.isEmpty() &&
           members.isEmpty() && removedMembers.isEmpty() && reads.isEmpty() && users.isEmpty() &&
           deletedChannels.isEmpty() && queries.isEmpty() && outboxAdded.isEmpty() && outboxRemoved.isEmpty() &&
           drafts.isEmpty() && !forgetDrafts;
}

// Appends o after this batch. When o forgets drafts, the drafts queued here are dropped first, and
// o's drafts then follow.
void PersistenceBatch::append(PersistenceBatch &&o) {
    channelStates.append(std::move(o.channelStates));
    channels.append(std::move(o.channels));
    messages.append(std::move(o.messages));
    deletedMessageIds.append(std::move(o.deletedMessageIds));
    members.append(std::move(o.members));
    memberCids.append(std::move(o.memberCids));
    removedMembers.append(std::move(o.removedMembers));
    reads.append(std::move(o.reads));
    readCids.append(std::move(o.readCids));
    users.append(std::move(o.users));
    deletedChannels.append(std::move(o.deletedChannels));
    queries.append(std::move(o.queries));
    outboxAdded.append(std::move(o.outboxAdded));
    outboxRemoved.append(std::move(o.outboxRemoved));
    if (o.forgetDrafts) {
        drafts.clear();
        forgetDrafts = true;
    }
    drafts.append(std::move(o.drafts));
}

}  // namespace chatkit
