#pragma once
// Who may write in a group: everybody, everybody shadowed, nobody but the managers. Kept
// in the channel's custom "session_permission"; no value (and any unknown text) means
// everybody may write. The drop-down shows the stored value, is locked while a choice is
// being stored, and after a failed or refused choice shows the stored value again.

#include "screen_state.h"

#include "chat/session_permission.h"

#include <QCoroTask>
#include <QPointer>

namespace chatkit {
class Channel;
}

class ChannelPermissionState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Channel *channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QStringList entries READ entries CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY currentIndexChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit ChannelPermissionState(QObject *parent = nullptr);

    chatkit::Channel *channel() const { return m_channel; }
    void setChannel(chatkit::Channel *channel);
    // "Allow Send Messages", "Shadow Ban All User", "Block All User".
    static QStringList entries();
    // The stored value's entry (0 for none or an unknown value).
    int currentIndex() const;
    // "Allowed", "Shadowed" or "Disabled".
    QString shownText() const;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void choose(int index);
    // Stores entry `index`: none unsets the key. True when the service took it.
    QCoro::Task<bool> store(int index);

signals:
    void channelChanged();
    void currentIndexChanged();
    void busyChanged();

private:
    void follow();
    std::optional<SessionPermission::Value> stored() const;

    QPointer<chatkit::Channel> m_channel;
    QMetaObject::Connection m_follow;
    bool m_busy = false;
};
