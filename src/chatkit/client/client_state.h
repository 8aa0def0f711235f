#pragma once
// What the client knows about its user and the users around it: the current (connected)
// user with the unread totals, and a cache of known users by id. The client feeds it every
// event; a program may install a subclass that follows more events (ChatClient::installState).

#include "chatkit/models/event.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <optional>

namespace chatkit {

class ChatClient;

class ClientState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant currentUser READ currentUserVariant NOTIFY currentUserChanged)
    Q_PROPERTY(int totalUnreadCount READ totalUnreadCount NOTIFY unreadCountsChanged)
    Q_PROPERTY(int unreadChannels READ unreadChannels NOTIFY unreadCountsChanged)

public:
    explicit ClientState(ChatClient *client);

    ChatClient *client() const { return m_client; }

    const std::optional<OwnUser> &currentUser() const { return m_currentUser; }
    QVariant currentUserVariant() const;
    // Publishes a new current user (none to clear); the unread totals are taken from it.
    // The users cache empties when the current user goes away or another takes its place.
    void setCurrentUser(std::optional<OwnUser> user);

    int totalUnreadCount() const { return m_totalUnreadCount; }
    int unreadChannels() const { return m_unreadChannels; }
    void setUnreadCounts(int total, int channels);

    // Known users by id; null when unknown.
    UserPtr user(const QString &id) const { return m_users.value(id); }
    const QHash<QString, UserPtr> &users() const { return m_users; }
    void updateUser(const UserPtr &user);
    void updateUsers(const QList<UserPtr> &users);

    // Keeps the current user, the totals and the cache current. Called by the client for
    // every event, before the event's listeners.
    void handleEvent(const Event &event);

    // Ends the state's own subscriptions; the client calls it before dropping the state.
    virtual void dispose() {}

signals:
    void currentUserChanged();
    void unreadCountsChanged();
    // A known user changed (presence, update, ban); messages and members naming it follow.
    void userUpdated(const chatkit::UserPtr &user);

private:
    void mergeIntoCurrentUser(const User &user);

    ChatClient *m_client;
    std::optional<OwnUser> m_currentUser;
    int m_totalUnreadCount = 0;
    int m_unreadChannels = 0;
    QHash<QString, UserPtr> m_users;
};

}  // namespace chatkit
