#pragma once
// The sheet a member row of a group's info screen opens: who the member is, and what the
// viewer may do about them (view their details, write to them, ban or unban them here
// or across the application, remove them). Each opening reads the member as the
// channel's state holds it then. An action that fails or is refused leaves the sheet
// open and says why.

#include "screen_state.h"

#include "chatkit/client/channel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QVariantList>

class MemberSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::Channel *channel READ channel WRITE setChannel NOTIFY memberChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY memberChanged)
    Q_PROPERTY(bool mayManageMembers READ mayManageMembers WRITE setMayManageMembers NOTIFY memberChanged)
    Q_PROPERTY(QString name READ name NOTIFY memberChanged)
    Q_PROPERTY(QString email READ email NOTIFY memberChanged)
    Q_PROPERTY(QString image READ image NOTIFY memberChanged)
    Q_PROPERTY(bool online READ online NOTIFY memberChanged)
    Q_PROPERTY(QDateTime lastActive READ lastActive NOTIFY memberChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY memberChanged)
    // [{kind, text, colour}], top to bottom; colour is "error", "#20e070", "#7a7a7a" or
    // empty for the text colour.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY memberChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using ScreenState::ScreenState;

    chatkit::Channel *channel() const { return m_channel; }
    void setChannel(chatkit::Channel *channel);
    QString userId() const { return m_userId; }
    void setUserId(const QString &userId);
    bool mayManageMembers() const { return m_mayManage; }
    void setMayManageMembers(bool may);

    QString name() const;
    // Shown to staff only, when the member has one.
    QString email() const;
    QString image() const;
    bool online() const;
    QDateTime lastActive() const;
    bool hasUser() const { return m_user != nullptr; }
    QVariantList tiles() const;
    bool busy() const { return m_busy; }

    // Runs the tile's action; the sheet closes (closeRequested) when it is done, or at
    // once for "cancel".
    Q_INVOKABLE void activate(const QString &kind);
    // True when the sheet may close.
    QCoro::Task<bool> run(QString kind);

signals:
    void memberChanged();
    void busyChanged();
    void closeRequested();

private:
    void read();
    bool viewerIsStaff() const;
    QString viewerId() const;
    QCoro::Task<> openDirect(bool info);
    QCoro::Task<bool> confirmAndDo(QString title, QString question, QString accept, QString kind);
    QCoro::Task<> perform(QString kind);
    void setBusy(bool busy);

    QPointer<chatkit::Channel> m_channel;
    QString m_userId;
    bool m_mayManage = false;
    // As read when the sheet opened.
    chatkit::UserPtr m_user;
    bool m_memberBanned = false;
    bool m_busy = false;
};
