#include "chatkit/client/client_state.h"

namespace chatkit {

ClientState::ClientState(ChatClient *client) : m_client(client) {}

QVariant ClientState::currentUserVariant() const {
    return m_currentUser ? QVariant::fromValue(*m_currentUser) : QVariant();
}

void ClientState::setCurrentUser(std::optional<OwnUser> user) {
    // The users cache is what one connected user saw: it goes with that user.
    const bool userLeft = m_currentUser && (!user || user->id != m_currentUser->id);
    if (userLeft || !user)
        m_users.clear();
    m_currentUser = std::move(user);
    if (m_currentUser) {
        updateUser(std::make_shared<const User>(static_cast<const User &>(*m_currentUser)));
        setUnreadCounts(m_currentUser->totalUnreadCount, m_currentUser->unreadChannels);
    } else {
        setUnreadCounts(0, 0);
    }
    emit currentUserChanged();
}

void ClientState::setUnreadCounts(int total, int channels) {
    if (total == m_totalUnreadCount && channels == m_unreadChannels)
        return;
    m_totalUnreadCount = total;
    m_unreadChannels = channels;
    if (m_currentUser) {
        m_currentUser->totalUnreadCount = total;
        m_currentUser->unreadChannels = channels;
    }
    emit unreadCountsChanged();
}

void ClientState::updateUser(const UserPtr &user) {
    if (!user || user->id.isEmpty())
        return;
    auto it = m_users.find(user->id);
    if (it == m_users.end()) {
        m_users.insert(user->id, user);  // nothing names a user the cache did not know
        return;
    }
    if (*it == user || **it == *user)
        return;
    *it = user;
    emit userUpdated(user);
}

void ClientState::updateUsers(const QList<UserPtr> &users) {
    for (const UserPtr &u : users)
        updateUser(u);
}

void ClientState::mergeIntoCurrentUser(const User &user) {
    if (!m_currentUser || m_currentUser->id != user.id)
        return;
    OwnUser merged = *m_currentUser;
    static_cast<User &>(merged) = user;
    m_currentUser = std::move(merged);
    emit currentUserChanged();
}

void ClientState::handleEvent(const Event &event) {
    const QString &type = event.type;
    if (event.me && (type == EventType::HealthCheck || type == EventType::NotificationMutesUpdated ||
                     type == EventType::NotificationChannelMutesUpdated)) {
        if (!m_currentUser || m_currentUser->id == event.me->id) {
            OwnUser me = *event.me;
            if (m_currentUser && type != EventType::HealthCheck) {
                // Mute notifications carry a partial own user: keep what they lack.
                OwnUser merged = *m_currentUser;
                merged.mutes = me.mutes;
                merged.channelMutes = me.channelMutes;
                me = std::move(merged);
            }
            setCurrentUser(std::move(me));
        }
    }
    if (event.user && (type == EventType::UserUpdated || type == EventType::UserPresenceChanged)) {
        updateUser(event.user);
        mergeIntoCurrentUser(*event.user);
    }
    // An application-wide ban or unban carries the user's record with its new flags (a
    // ban in one channel carries no such change).
    if (event.user && !event.hasChannel() && (type == EventType::UserBanned || type == EventType::UserUnbanned))
        updateUser(event.user);
    if (event.totalUnreadCount && m_currentUser) {
        // Totals in an event are those of the receiving user.
        setUnreadCounts(*event.totalUnreadCount, event.unreadChannels.value_or(m_unreadChannels));
    }
}

}  // namespace chatkit
