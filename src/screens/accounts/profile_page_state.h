#pragma once
// "/profile_page": the member's user name and e-mail (sent to the account server), the way
// to change the password, account deletion and the avatar.
//
// A deletion the server refuses (or that gets no answer) is said in the "Info" alert and the
// member stays signed in; only an accepted one ends the sign-in, as signing out does.

#include "screen_state.h"

#include "chat_user_model.h"

#include <QCoroTask>
#include <QVariantMap>

class ProfilePageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatUserModel *user READ user CONSTANT)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString generalError READ generalError NOTIFY changed)
    Q_PROPERTY(bool updating READ updating NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
public:
    explicit ProfilePageState(QObject *parent = nullptr);

    ChatUserModel *user() const { return m_user; }
    QString username() const { return m_username; }
    void setUsername(const QString &text);
    QString email() const { return m_email; }
    // Typing clears the server's "email" error.
    void setEmail(const QString &text);
    QVariantMap fieldErrors() const { return m_fieldErrors; }
    QString usernameError() const;
    // The e-mail checks as typed, then the server's error.
    QString emailError() const;
    QString generalError() const { return m_generalError; }
    bool updating() const { return m_updating; }
    bool uploading() const { return m_uploading; }

    Q_INVOKABLE void update();
    Q_INVOKABLE void changePassword();
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void uploadAvatar();

    QCoro::Task<> doUpdate();
    QCoro::Task<> doChangePassword();
    QCoro::Task<> doDeleteAccount();
    QCoro::Task<> doUploadAvatar();

signals:
    void changed();

protected:
    void attached() override;

private:
    ChatUserModel *m_user;
    QString m_username, m_email;
    QVariantMap m_fieldErrors;
    QString m_generalError;
    bool m_emailTouched = false;
    bool m_updating = false;
    bool m_uploading = false;
};
