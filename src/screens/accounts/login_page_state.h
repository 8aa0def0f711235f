#pragma once
// The login page: signs a member in on the account server, stores the account record and
// the chat sign-in, connects the chat user, sets up the feed client and opens "/home".

#include "screen_state.h"

#include <QCoroTask>
#include <QPointer>

class KorviChatClient;
class KorviFeedClient;
namespace chatkit {
struct User;
}

class LoginPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
public:
    using ScreenState::ScreenState;

    QString username() const { return m_username; }
    void setUsername(const QString &text);
    QString password() const { return m_password; }
    // Typing in the password field clears a shown error.
    void setPassword(const QString &text);
    bool showPassword() const { return m_showPassword; }
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_busy; }
    // "version (build)".
    QString versionText() const;

    Q_INVOKABLE void toggleShowPassword();
    Q_INVOKABLE void login();
    Q_INVOKABLE void forgetPassword();
    Q_INVOKABLE void signUp();

    // The login itself; completes when it ended, successfully or not.
    QCoro::Task<> doLogin();

signals:
    void changed();

private:
    bool validate();
    void fail(const QString &text, std::exception_ptr error);
    QCoro::Task<KorviFeedClient *> initFeedClient(chatkit::User chatUser);
    // Updates the feed user's name and picture from the chat user, once set-user answered.
    static QCoro::Task<> refreshFeedProfile(QPointer<KorviFeedClient> feed, chatkit::User chatUser);

    QString m_username;
    QString m_password;
    bool m_showPassword = false;
    QString m_errorText;
    bool m_busy = false;
};
