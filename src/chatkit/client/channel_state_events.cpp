// How the socket's events change a channel's state.

#include "chatkit/client/channel_state.h"

#include "chatkit/client/chat_client.h"

namespace chatkit {

namespace {
// Added to nowTimestamp() on each typing start; expireTyping, run once a second, drops the entry
// at the first tick where the deadline has passed, so an indicator lasts at least 7 s and less
// than 8 s after the last start.
constexpr Timestamp kTypingTimeout = 7 * 1000000;  // an indicator without typing.stop lasts 7 s
}

// Watcher and member counts are applied first for any event type that carries them, and a signal
// goes out only when the value actually changes; the type then picks one handler.
void ChannelState::handleEvent(const Event &e) {
    const QString &t = e.type;
    if (e.watcherCount && *e.watcherCount != m_watcherCount) {
        m_watcherCount = *e.watcherCount;
        emit watcherCountChanged();
    }
    if (e.memberCount && e.memberCount != m_data.memberCount) {
        m_data.memberCount = e.memberCount;
        emit membersChanged();
    }
    // A notification of a new message is treated the same as the socket's own new-message event.
    if (t == EventType::MessageNew || t == EventType::NotificationMessageNew) {
        onMessageNew(e);
    } else if (t == EventType::MessageUpdated) {
        onMessageUpdated(e, false);
    } else if (t == EventType::MessageDeleted) {
        onMessageUpdated(e, true);
    } else if (t == EventType::ReactionNew || t == EventType::ReactionUpdated || t == EventType::ReactionDeleted) {
        onReaction(e);
    } else if (t == EventType::MessageRead) {
        onMessageRead(e);
    } else if (t == EventType::NotificationMarkRead) {
        // Only a channel-wide mark-read clears the local unread state; a mark-read that names a
        // thread leaves it untouched.
        if (e.threadId.isEmpty())
            markReadLocally();
    } else if (t == EventType::TypingStart || t == EventType::TypingStop) {
        onTyping(e);
    } else if (t == EventType::MemberAdded || t == EventType::MemberUpdated || t == EventType::MemberRemoved ||
               t == EventType::NotificationAddedToChannel || t == EventType::NotificationRemovedFromChannel) {
        // Member changes are applied before the channel snapshot from the same event replaces the
        // channel data.
        onMemberEvent(e);
        if (e.channel)
            setData(*e.channel, true);
    } else if (t == EventType::ChannelUpdated) {
        if (e.channel)
            setData(*e.channel, true);
    } else if (t == EventType::ChannelTruncated) {
        onTruncated(e);
    } else if (t == EventType::ChannelHidden || t == EventType::ChannelVisible) {
        // Hiding and showing only flip the flag, unless a hide asks to clear history; then every
        // loaded message is dropped and views are told to reset.
        m_data.hidden = t == EventType::ChannelHidden;
        if (e.clearHistory && t == EventType::ChannelHidden) {
            m_messages.clear();
            emit messagesReset();
            emit messagesChanged();
        }
        emit channelChanged();
    } else if (t == EventType::ChannelDeleted || t == EventType::NotificationChannelDeleted) {
        // The deletion time comes from the channel record, or the event's time when that record
        // has none; deleted() is emitted even when the event has no channel.
        if (e.channel)
            m_data.deletedAt = e.channel->deletedAt ? e.channel->deletedAt : e.createdAt;
        emit deleted();
    } else if (t == EventType::UserBanned || t == EventType::UserUnbanned) {
        onBan(e, t == EventType::UserBanned);
    } else if (t == EventType::UserWatchingStart || t == EventType::UserWatchingStop) {
        // The count came with the event (above).
    }
}

// Missing cid, user and creation time are filled from the channel, the event or the clock, so
// lookup and ordering by (id, createdAt) work on the stored copy.
void ChannelState::onMessageNew(const Event &e) {
    if (!e.message)
        return;
    Message message = *e.message;
    if (message.cid.isEmpty())
        message.cid = m_data.cid;
    if (!message.user && e.user)
        message.user = e.user;
    if (message.createdAt == 0)
        message.createdAt = e.createdAt ? e.createdAt : nowTimestamp();
    // New here unless already known as delivered: our own sends are known while pending.
    const Message *known = findMessage(message.id, message.createdAt);
    // A stored copy that is still pending counts as new, so reply counts and unreads are applied
    // exactly once: on first arrival, or when an own pending send is confirmed. A repeat of an
    // already delivered message only updates its row.
    const bool isNew = !known || known->status != Message::Status::Sent;
    upsertMessage(message);
    if (isNew)
        afterNewMessage(message);
}

// Same test as onMessageNew, for a message returned by a send call. Whichever of the response and
// the socket event is seen first applies the counters. The boolean tells the caller whether they
// ran.
bool ChannelState::addSentMessage(const Message &message) {
    const Message *known = findMessage(message.id, message.createdAt);
    const bool isNew = !known || known->status != Message::Status::Sent;
    upsertMessage(message);
    if (isNew)
        afterNewMessage(message);
    return isNew;
}

// Runs once per message, after it is stored. A reply changes its parent only if the parent is
// loaded; the parent is copied, edited and written back with replaceAt.
void ChannelState::afterNewMessage(const Message &message) {
    if (!message.parentId.isEmpty()) {
        const int row = m_messages.indexOf(message.parentId);
        if (row >= 0) {
            Message parent = m_messages.at(row);
            ++parent.replyCount;
            const QList<UserPtr> &participants = parent.details().threadParticipants;
            // The sender joins the thread participants only if no participant already has the same
            // id, so repeated replies add them once.
            if (message.user && std::none_of(participants.cbegin(), participants.cend(),
                                             [&](const UserPtr &u) { return u && u->id == message.user->id; }))
                parent.editDetails().threadParticipants.append(message.user);
            m_messages.replaceAt(row, std::move(parent));
            emit messageUpdated(row);
        }
    }
    // lastMessageAt only moves forward, and silent messages or messages that do not show in the
    // channel never move it.
    const bool visibleInChannel = message.showsInChannel() && !message.silent;
    if (visibleInChannel && message.createdAt > m_data.lastMessageAt) {
        m_data.lastMessageAt = message.createdAt;
        emit channelChanged();
    }
    if (message.pinned) {
        m_pinned.append(message);
        emit pinnedMessagesChanged();
    }

    // Reads: the sender has read up to here; everybody else has one more unread.
    const QString me = currentUserId();
    const QString sender = message.userId();
    const bool counts = visibleInChannel && !message.shadowed && message.type != QLatin1String("system");
    bool senderMuted = false;
    // The mute is tested at the current time, so an expired mute no longer suppresses the current
    // user's unread count.
    if (m_client)
        if (const auto &own = m_client->state()->currentUser())
            senderMuted = own->isUserMuted(sender, nowTimestamp());
    // Example with readers A (sender), B and the current user on a regular message. A's read jumps
    // to this message with 0 unread. B gains 1. The current user gains 1 unless the channel or A
    // is muted by them.
    for (Read &r : m_reads) {
        const QString reader = r.userId();
        if (reader == sender) {
            r.lastRead = message.createdAt;
            r.unreadMessages = 0;
            r.lastReadMessageId = message.id;
        } else if (counts && (reader != me || (!m_muted && !senderMuted))) {
            ++r.unreadMessages;
        }
    }
    emit readsChanged();
}

// The id comes from the message or, for events without one, from messageId. A hard delete removes
// the row; a soft delete carrying a message is stored like any update.
void ChannelState::onMessageUpdated(const Event &e, bool deletedEvent) {
    const QString id = e.message ? e.message->id : e.messageId;
    if (id.isEmpty())
        return;
    if (deletedEvent && e.hardDelete) {
        removeMessage(id);
    } else if (e.message) {
        const Message *known = findMessage(id, e.message->createdAt);
        if (!known)
            return;  // not loaded here: the next page load brings it as it is
        Message updated = *e.message;
        if (updated.cid.isEmpty())
            updated.cid = m_data.cid;
        // Own reactions in events are not ours (the service sends the actor's): keep ours.
        if (!known->details().ownReactions.isEmpty() || !updated.details().ownReactions.isEmpty())
            updated.editDetails().ownReactions = known->details().ownReactions;
        // Keeping the stored creation time keeps the row at its sorted place when the event omits
        // it.
        if (updated.createdAt == 0)
            updated.createdAt = known->createdAt;
        upsertMessage(updated);
    }
    // Quotes of a deleted message lose it; pins follow the message.
    for (int row = 0; row < m_messages.size(); ++row) {
        const Message &m = m_messages.at(row);
        if (m.details().quotedMessageId == id && m.details().quotedMessage) {
            Message copy = m;
            if (deletedEvent)
                copy.editDetails().quotedMessage.reset();
            else if (e.message)
                copy.editDetails().quotedMessage = std::make_shared<const Message>(*e.message);
            m_messages.replaceAt(row, std::move(copy));
            emit messageUpdated(row);
        }
    }
    // A pin is removed by id and re-added at the end only if it is still pinned and not deleted.
    // The signal also fires when a pinned message changed without the count changing.
    const qsizetype pinnedBefore = m_pinned.size();
    m_pinned.removeIf([&](const Message &m) { return m.id == id; });
    if (e.message && e.message->pinned && !deletedEvent)
        m_pinned.append(*e.message);
    if (pinnedBefore != m_pinned.size() || (e.message && e.message->pinned))
        emit pinnedMessagesChanged();
}

// Reactions on messages that are not loaded are ignored. The stored copy keeps its other fields
// and takes only the reaction summary from the event.
void ChannelState::onReaction(const Event &e) {
    if (!e.message)
        return;
    const Message *known = findMessage(e.message->id, e.message->createdAt);
    if (!known)
        return;
    Message updated = *known;
    MessageDetails &d = updated.editDetails();
    d.takeReactionSummary(e.message->details());
    // Own reactions change only when the actor is the current user. Re-adding first removes any
    // reaction of the same type, so each type appears at most once.
    if (e.reaction && e.user && e.user->id == currentUserId()) {
        const Reaction &r = *e.reaction;
        if (e.type == EventType::ReactionDeleted)
            d.ownReactions.removeIf([&](const Reaction &x) { return x.type == r.type; });
        else {
            if (e.type == EventType::ReactionUpdated)
                d.ownReactions.clear();  // enforce_unique replaced the others
            d.ownReactions.removeIf([&](const Reaction &x) { return x.type == r.type; });
            d.ownReactions.append(r);
        }
    }
    upsertMessage(updated);
}

void ChannelState::onMessageRead(const Event &e) {
    // Thread reads and events without a user change nothing.
    if (!e.threadId.isEmpty() || !e.user)
        return;
    Read &r = readOf(e.user);
    r.user = e.user;
    r.lastRead = e.createdAt ? e.createdAt : nowTimestamp();
    r.unreadMessages = 0;
    if (!e.lastReadMessageId.isEmpty())
        r.lastReadMessageId = e.lastReadMessageId;
    emit readsChanged();
}

void ChannelState::onTyping(const Event &e) {
    // The current user's own typing is never shown.
    if (!e.user || e.user->id == currentUserId())
        return;
    if (e.type == EventType::TypingStart) {
        // insert replaces any entry for the same user, so a repeated start pushes the deadline out
        // again.
        m_typing.insert(e.user->id, {e.user, nowTimestamp() + kTypingTimeout, e.parentId});
        // The timer is created on first use and owned by this object. start() also restarts a
        // running timer.
        if (!m_typingTimer) {
            m_typingTimer = new QTimer(this);
            m_typingTimer->setInterval(1000);
            connect(m_typingTimer, &QTimer::timeout, this, &ChannelState::expireTyping);
        }
        m_typingTimer->start();
    } else if (!m_typing.remove(e.user->id)) {
        return;
    }
    emit typingChanged();
}

void ChannelState::expireTyping() {
    const Timestamp now = nowTimestamp();
    const qsizetype before = m_typing.size();
    m_typing.removeIf([now](const auto &entry) { return entry.value().until <= now; });
    // The timer stops once nobody is typing and is restarted by the next typing start.
    if (m_typing.isEmpty() && m_typingTimer)
        m_typingTimer->stop();
    if (m_typing.size() != before)
        emit typingChanged();
}

void ChannelState::onMemberEvent(const Event &e) {
    const QString &t = e.type;
    // A removal is matched by the member record's id, else by the event user's id; without either,
    // nothing is removed.
    if (t == EventType::MemberRemoved || t == EventType::NotificationRemovedFromChannel) {
        // The removed member is named by the member record; older services name it as "user".
        QString id = e.member ? e.member->id() : QString();
        if (id.isEmpty() && e.user)
            id = e.user->id;
        if (!id.isEmpty())
            removeMembers({id});
        return;
    }
    // Added and updated members are upserted only when their record has an id.
    if (e.member && !e.member->id().isEmpty())
        upsertMembers({*e.member});
}

void ChannelState::onBan(const Event &e, bool banned) {
    if (!e.user)
        return;
    const QString id = e.user->id;
    auto apply = [&](Member &m) {
        // A shadow ban sets only shadowBanned and a normal ban only banned. An unban clears both
        // flags and the expiry.
        m.banned = banned && !e.shadow;
        m.shadowBanned = banned && e.shadow;
        m.banExpires = banned ? e.expiration : 0;
    };
    // The member row and the current user's own membership are separate records, so each is
    // updated and signalled on its own.
    if (const auto row = m_memberRows.constFind(id); row != m_memberRows.cend()) {
        apply(m_members[*row]);
        emit membersChanged();
    }
    if (m_membership && m_membership->id() == id) {
        apply(*m_membership);
        emit membershipChanged();
    }
}

void ChannelState::onTruncated(const Event &e) {
    // Example: truncatedAt 1000 gives a bound of 1001, which drops messages created at or before
    // 1000. With no time at all, at stays 0 and every pin is dropped.
    const Timestamp at = e.channel && e.channel->truncatedAt ? e.channel->truncatedAt : e.createdAt;
    if (e.channel)
        setData(*e.channel, true);
    // Everything created up to the truncation goes.
    m_messages.removeOlderThan(at == 0 ? 0 : at + 1);
    // Every loaded thread is dropped, whatever its age.
    m_threads.clear();
    m_pinned.removeIf([at](const Message &m) { return at == 0 || m.createdAt <= at; });
    emit messagesReset();
    emit messagesChanged();
    // The event's message is stored after the reset, so it survives the truncation.
    if (e.message)
        upsertMessage(*e.message);
    // Each read in the channel ends the truncation with zero unread.
    for (Read &r : m_reads)
        r.unreadMessages = 0;
    emit readsChanged();
}

}  // namespace chatkit
