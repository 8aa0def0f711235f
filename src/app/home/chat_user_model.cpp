/*
 * Exposes a chat client's current user, unread total and connection state as properties read live
 * from the client on each access, forwarding the client's change signals as notifications. Each
 * getter falls back to an empty string, false, zero or "disconnected" when there is no client or
 * no current user.
 */
#include "chat_user_model.h"

#include "chat/korvi_chat_client.h"
#include "util/roles.h"

QObject *ChatUserModel::client() const {
    return m_client;
}

void ChatUserModel::setClient(QObject *client) {
    // Objects that are not a KorviChatClient become null, so setting another type detaches the
    // model.
    auto *chat = qobject_cast<KorviChatClient *>(client);
    if (chat == m_client)
        return;
    // Every connection from the old client to this model is dropped before taking the new one, so
    // its signals no longer reach the view.
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
    m_client = chat;
    if (m_client) {
        connect(m_client, &chatkit::ChatClient::currentUserChanged, this, &ChatUserModel::userChanged);
        connect(m_client, &chatkit::ChatClient::unreadCountsChanged, this, &ChatUserModel::unreadCountChanged);
        connect(m_client, &chatkit::ChatClient::connectionStateChanged, this, &ChatUserModel::connectionStateChanged);
    }
    // All four notifications are sent because every property may differ with the new client.
    emit clientChanged();
    emit userChanged();
    emit unreadCountChanged();
    emit connectionStateChanged();
}

bool ChatUserModel::hasUser() const {
    return m_client && m_client->currentUser();
}

QString ChatUserModel::id() const {
    return hasUser() ? m_client->currentUser()->id : QString();
}

QString ChatUserModel::name() const {
    return hasUser() ? m_client->currentUser()->displayName() : QString();
}

QString ChatUserModel::image() const {
    return hasUser() ? m_client->currentUser()->image : QString();
}

bool ChatUserModel::staff() const {
    return hasUser() && isAdminUser(m_client->currentUser());
}

int ChatUserModel::unreadCount() const {
    return m_client ? m_client->totalUnreadCount() : 0;
}

QString ChatUserModel::connectionState() const {
    if (!m_client)
        return QStringLiteral("disconnected");
    // Any state other than Connected or Connecting reads as "disconnected".
    switch (m_client->connectionState()) {
    case chatkit::ChatClient::ConnectionState::Connected: return QStringLiteral("connected");
    case chatkit::ChatClient::ConnectionState::Connecting: return QStringLiteral("connecting");
    default: return QStringLiteral("disconnected");
    }
}
