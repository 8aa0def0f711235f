#pragma once
// Everything a view shows of one channel, computed here from the channel and its client:
// title, avatar, subtitle preview, date, unread count, muted mark, sending state,
// description and join link, and an accessible summary. Follows the channel's state and
// the current user; `changed` tells the view to read again.
//
//   ChannelPresenter { id: p; channel: model.channel; accentColor: Material.accentColor }
//   KorviChannelAvatar { avatar: p.avatar }

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include "chat/message_preview.h"
#include "chatkit/client/channel.h"

#include <optional>

class ChannelPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Channel *channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // See KorviChannelAvatar for the keys.
    Q_PROPERTY(QVariantMap avatar READ avatar NOTIFY changed)
    Q_PROPERTY(bool customerService READ customerService NOTIFY changed)
    Q_PROPERTY(bool helper READ helper NOTIFY changed)
    // Styled text (escaped) of the subtitle: the help-assistant greeting, who is typing,
    // or the last message's preview.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString plainSubtitle READ plainSubtitle NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // "", "sending", "failed", "sent" or "read".
    Q_PROPERTY(QString sendingState READ sendingState NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString joinLink READ joinLink NOTIFY changed)
    Q_PROPERTY(bool isMember READ isMember NOTIFY changed)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY changed)
    Q_PROPERTY(int onlineCount READ onlineCount NOTIFY changed)
    // {name, id, image, online} of up to 8 members, for the info sheet.
    Q_PROPERTY(QVariantList memberStrip READ memberStrip NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(bool canLeave READ canLeave NOTIFY changed)
    // "Title, 3 unread, muted, last message".
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)

public:
    explicit ChannelPresenter(QObject *parent = nullptr);

    chatkit::Channel *channel() const { return m_channel; }
    void setChannel(chatkit::Channel *channel);
    QColor accentColor() const { return m_accent; }
    void setAccentColor(const QColor &color);

    QString title() const;
    QVariantMap avatar() const;
    bool customerService() const;
    bool helper() const;
    QString subtitle() const;
    QString plainSubtitle() const;
    QString dateText() const;
    int unreadCount() const;
    bool muted() const;
    QString sendingState() const;
    QString description() const;
    QString joinLink() const;
    bool isMember() const;
    int memberCount() const;
    int onlineCount() const;
    QVariantList memberStrip() const;
    bool canDelete() const;
    bool canLeave() const;
    QString accessibleName() const;

signals:
    void channelChanged();
    void changed();

private:
    // What several properties are made from, worked out once after each change: a row
    // reads every property again on every change of its channel (a message, a read, a
    // typing user, a member's presence).
    struct Derived {
        QString title;
        bool helper = false;
        std::optional<MessagePreview> lastMessage;
    };
    const Derived &derived() const;

    void follow();
    QString typingText() const;

    QPointer<chatkit::Channel> m_channel;
    QColor m_accent = QColor(QStringLiteral("#005FFF"));
    QList<QMetaObject::Connection> m_connections;
    mutable std::optional<Derived> m_derived;  // dropped on `changed`
};
