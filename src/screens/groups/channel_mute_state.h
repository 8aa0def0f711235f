#pragma once
// The mute switch of a conversation's info screens. It shows a change at once and asks the
// service; when the service fails or refuses, the switch goes back to the channel's stored
// value and `failed` carries the reason for the screen to show.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

namespace chatkit {
class Channel;
}

class ChannelMuteState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the info screens")
    // False until the channel's state, and so its mute, is known.
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit ChannelMuteState(chatkit::Channel *channel, QObject *parent = nullptr);

    bool known() const;
    bool muted() const;
    bool busy() const { return m_pending > 0; }

    Q_INVOKABLE void setMuted(bool muted);

signals:
    void changed();
    void failed(const QString &reason);

private:
    QCoro::Task<> apply(bool muted);
    void followState();

    QPointer<chatkit::Channel> m_channel;
    std::optional<bool> m_shown;  // the value shown while a change is under way
    int m_pending = 0;
};
