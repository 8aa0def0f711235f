#pragma once
// "/join_group": a public channel the member does not belong to. With a join link the
// button applies through that web page ("Apply To Join"); without one it joins at once
// ("Join Group": watch, add the member, then the conversation replaces the screens down
// to the main page).

#include "screen_state.h"

#include <QCoroTask>
#include <QPointer>

#include "chatkit/client/channel.h"

class JoinGroupPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(QString title READ title NOTIFY channelChanged)
    Q_PROPERTY(QString description READ description NOTIFY channelChanged)
    Q_PROPERTY(QString joinLink READ joinLink NOTIFY channelChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY channelChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit JoinGroupPageState(QObject *parent = nullptr);

    chatkit::Channel *channel() const { return m_channel; }
    // The customer-service name for such a channel, else the channel's own title.
    QString title() const;
    QString description() const;
    QString joinLink() const;
    QString buttonText() const;
    bool busy() const { return m_busy; }

    // Applies through the join link, or joins.
    Q_INVOKABLE void activate();
    Q_INVOKABLE void back();

    // Opens the join link; only web addresses, anything else gets the launch-error note.
    bool applyToJoin();
    // Joins; true when the conversation was opened.
    QCoro::Task<bool> join();

signals:
    void channelChanged();
    void busyChanged();

protected:
    void attached() override;

private:
    void setBusy(bool busy);

    QPointer<chatkit::Channel> m_channel;
    QList<QMetaObject::Connection> m_follow;
    bool m_busy = false;
};
