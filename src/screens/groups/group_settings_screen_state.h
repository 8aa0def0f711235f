#pragma once
// The group settings screen, opened with the group's ChannelPageArgs. Who sees which tile:
// the group name unless it is a customer-service channel; the avatar and the writing
// permission for viewers who may update the channel; visibility and the join link for
// staff; the description always.
//
// Every change is stored in the channel's custom data. A control shows the stored value;
// a failed or refused change leaves it there, unlocks it and says why.

#include "screen_state.h"

#include <QCoroTask>
#include <QPointer>

namespace chatkit {
class Channel;
}

class GroupSettingsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY channelChanged)
    Q_PROPERTY(bool showsGroupName READ showsGroupName NOTIFY channelChanged)
    Q_PROPERTY(bool mayEditGroup READ mayEditGroup NOTIFY flagsChanged)
    Q_PROPERTY(bool viewerIsStaff READ viewerIsStaff NOTIFY flagsChanged)
    Q_PROPERTY(QString groupName READ groupName NOTIFY dataChanged)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY dataChanged)
    Q_PROPERTY(bool avatarBusy READ avatarBusy NOTIFY busyChanged)
    Q_PROPERTY(bool visibilityBusy READ visibilityBusy NOTIFY busyChanged)
public:
    explicit GroupSettingsScreenState(QObject *parent = nullptr);

    chatkit::Channel *channel() const { return m_channel; }
    bool loaded() const;
    bool showsGroupName() const;
    bool mayEditGroup() const { return m_mayEditGroup; }
    bool viewerIsStaff() const { return m_viewerIsStaff; }
    QString groupName() const;
    // "public" is true.
    bool isPublic() const;
    bool avatarBusy() const { return m_avatarBusy; }
    bool visibilityBusy() const { return m_visibilityBusy; }

    Q_INVOKABLE void editName();
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void setVisible(bool visible);
    Q_INVOKABLE void back();

    // Asks for the name on the text input page; a returned text is stored, nothing keeps
    // the name. True when a new name was stored.
    QCoro::Task<bool> changeName();
    // Picks a picture, uploads it as the channel's image and stores its address.
    QCoro::Task<bool> changeAvatar();
    // On: "public" true and the default join link; off: both removed.
    QCoro::Task<bool> changeVisibility(bool visible);

signals:
    void channelChanged();
    void flagsChanged();
    void dataChanged();
    void busyChanged();

protected:
    void attached() override;

private:
    void follow();
    void computeFlags();
    void setAvatarBusy(bool busy);
    void setVisibilityBusy(bool busy);

    QPointer<chatkit::Channel> m_channel;
    QList<QMetaObject::Connection> m_follow;
    bool m_mayEditGroup = false;
    bool m_viewerIsStaff = false;
    bool m_avatarBusy = false;
    bool m_visibilityBusy = false;
};
