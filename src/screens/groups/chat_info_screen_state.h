#pragma once
// The details of a one-to-one conversation, opened with ChatInfoArgs (the channel and the
// other person, the target): the target's header, the conversation's pinned messages,
// media, files and the groups both share. Owners and admins of the conversation may
// delete it; staff may ban or unban the target across the application (the tile chosen by
// the ban flag at opening).
//
// A finished delete closes this screen with the result "yes", which closes the
// conversation beneath too. A ban, an unban or a cancelled ban closes this screen. A
// failed or refused delete or ban keeps the screen and says why.

#include "screen_state.h"

#include "chatkit/models/user.h"

#include <QCoroTask>
#include <QPointer>

class ChannelMuteState;
namespace chatkit {
class Channel;
}

// The name the shared groups page is pushed under, for observers and tests.
inline const QString kSharedGroupsRoute = QStringLiteral("SharedGroupsScreen");

class ChatInfoScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY targetChanged)
    Q_PROPERTY(QString targetId READ targetId NOTIFY targetChanged)
    Q_PROPERTY(QString targetName READ targetName NOTIFY targetChanged)
    Q_PROPERTY(QString targetImage READ targetImage NOTIFY targetChanged)
    Q_PROPERTY(bool targetOnline READ targetOnline NOTIFY targetChanged)
    Q_PROPERTY(QDateTime targetLastActive READ targetLastActive NOTIFY targetChanged)
    Q_PROPERTY(QString email READ email NOTIFY targetChanged)
    Q_PROPERTY(bool showsDelete READ showsDelete NOTIFY rolesChanged)
    Q_PROPERTY(bool showsBan READ showsBan NOTIFY rolesChanged)
    Q_PROPERTY(bool targetBanned READ targetBanned NOTIFY targetChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The conversation's mute switch.
    Q_PROPERTY(ChannelMuteState *mute READ mute NOTIFY targetChanged)
public:
    explicit ChatInfoScreenState(QObject *parent = nullptr);

    chatkit::Channel *channel() const { return m_channel; }
    QString targetId() const { return m_target.id; }
    QString targetName() const { return m_target.displayName(); }
    QString targetImage() const { return m_target.image; }
    bool targetOnline() const { return m_target.online; }
    QDateTime targetLastActive() const { return m_target.lastActiveTime(); }
    // The target's "email", only for staff viewers.
    QString email() const;
    // The viewer is "owner" or "admin" of this conversation.
    bool showsDelete() const;
    // The viewer is staff.
    bool showsBan() const;
    // As it was when the screen opened.
    bool targetBanned() const { return m_bannedAtOpening; }
    bool busy() const { return m_busy; }
    ChannelMuteState *mute() const { return m_mute; }

    Q_INVOKABLE void openPinnedMessages();
    Q_INVOKABLE void openMedia();
    Q_INVOKABLE void openFiles();
    Q_INVOKABLE void openSharedGroups();
    Q_INVOKABLE void deleteConversation();
    Q_INVOKABLE void banOrUnban();
    Q_INVOKABLE void back();

    // Asks, deletes, closes with "yes". True when the conversation was deleted.
    QCoro::Task<bool> removeConversation();
    // Unbans at once, or asks and bans; the screen closes unless the service failed.
    QCoro::Task<bool> toggleBan();

signals:
    void targetChanged();
    void rolesChanged();
    void busyChanged();

protected:
    void attached() override;

private:
    void setBusy(bool busy);
    void refreshTarget();
    Navigator *navigator() const;

    QPointer<chatkit::Channel> m_channel;
    chatkit::User m_target;
    bool m_bannedAtOpening = false;
    bool m_busy = false;
    ChannelMuteState *m_mute = nullptr;
};
