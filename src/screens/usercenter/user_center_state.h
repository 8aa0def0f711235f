#pragma once
// The member's menu (the "User Center" tab and the drawer): profile, settings, new chats
// for staff, the theme button and signing out.

#include "screen_state.h"

#include <QCoroTask>

#include "chat_user_model.h"

class UserCenterState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatUserModel *user READ user CONSTANT)
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeModeChanged)
public:
    explicit UserCenterState(QObject *parent = nullptr);

    ChatUserModel *user() const { return m_user; }
    // The stored "theme": -1 dark, 0 system, 1 light.
    int themeMode() const;
    // The next value of the theme cycle: -1 to 0, 0 to 1, 1 to -1.
    static int nextTheme(int mode);

    Q_INVOKABLE void cycleTheme();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void newDirectMessage();
    Q_INVOKABLE void newGroup();
    Q_INVOKABLE void signOut();

    // Asks, then ends the sign-in and returns to the login page. Completes when done.
    QCoro::Task<> doSignOut();

signals:
    void themeModeChanged();
    // The view closes what covers the menu (the drawer).
    void closeRequested();

protected:
    void attached() override;

private:
    void open(const QString &routeName);
    ChatUserModel *m_user;
};
