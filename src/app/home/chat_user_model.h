/*
 * Declares the QML type views bind to for one chat client: the view assigns the client, and the
 * user, unread and connection properties are recomputed from it, each notified through the client
 * signal the model forwards.
 */
#pragma once
// What views show of a chat client's current user and connection: follows the client.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include "chat/korvi_chat_client.h"

class ChatUserModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *client READ client WRITE setClient NOTIFY clientChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString id READ id NOTIFY userChanged)
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    Q_PROPERTY(QString image READ image NOTIFY userChanged)
    Q_PROPERTY(bool staff READ staff NOTIFY userChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    // "connected", "connecting" or "disconnected".
    Q_PROPERTY(QString connectionState READ connectionState NOTIFY connectionStateChanged)
public:
    using QObject::QObject;

    QObject *client() const;
    void setClient(QObject *client);
    // The typed client, for C++ callers that need more than the properties.
    KorviChatClient *chatClient() const { return m_client; }

    bool hasUser() const;
    QString id() const;
    QString name() const;
    QString image() const;
    bool staff() const;
    int unreadCount() const;
    QString connectionState() const;

signals:
    void clientChanged();
    void userChanged();
    void unreadCountChanged();
    void connectionStateChanged();

private:
    // A guarded pointer, so a deleted client reads as null and the getters return their defaults.
    QPointer<KorviChatClient> m_client;
};
