#pragma once
// The sign-up page: creates the account on the account server, stores its record, connects
// the new member to the chat service and opens "/home" (without a feed client, marked as a
// fresh sign-up).
//
// Each field's error line shows its own check (once the member typed in it, or after a
// press of "Sign Up") and, below that, what the server said about it. Server errors come by
// key ("username", "email", "phone", "password") and stay until the member types in that
// field; one with a key that no field shows appears under the second password field.

#include "screen_state.h"

#include <QCoroTask>
#include <QSet>
#include <QVariantMap>

class SignUpPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString firstname READ firstname WRITE setFirstname NOTIFY changed)
    Q_PROPERTY(QString lastname READ lastname WRITE setLastname NOTIFY changed)
    Q_PROPERTY(QString phoneRegion READ phoneRegion WRITE setPhoneRegion NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString confirmEmail READ confirmEmail WRITE setConfirmEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString confirmEmailError READ confirmEmailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY changed)
public:
    using ScreenState::ScreenState;

    QString username() const { return m_username; }
    void setUsername(const QString &text);
    QString firstname() const { return m_firstname; }
    void setFirstname(const QString &text);
    QString lastname() const { return m_lastname; }
    void setLastname(const QString &text);
    // The phone field's country ("US" at first) and its text as typed.
    QString phoneRegion() const { return m_phoneRegion; }
    void setPhoneRegion(const QString &region);
    QString phone() const { return m_phone; }
    void setPhone(const QString &text);
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString confirmEmail() const { return m_confirmEmail; }
    void setConfirmEmail(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString &text);
    bool showPassword() const { return m_showPassword; }
    bool busy() const { return m_busy; }

    // The server's errors by field key.
    QVariantMap fieldErrors() const { return m_fieldErrors; }
    // What each field's error line shows: its own check first, then the server's error.
    QString usernameError() const;
    QString phoneError() const;
    QString emailError() const;
    QString confirmEmailError() const;
    QString passwordError() const;
    QString confirmPasswordError() const;

    Q_INVOKABLE void toggleShowPassword();
    Q_INVOKABLE void signUp();
    // The sign-up itself; completes when it ended, successfully or not.
    QCoro::Task<> doSignUp();

signals:
    void changed();

private:
    enum Field { Phone, Email, ConfirmEmail, Password, ConfirmPassword };
    QString checked(Field field, const std::optional<QString> &error) const;
    void edit(QString &value, const QString &text, std::optional<Field> field, const QString &clearsKey);
    bool validate();
    void fail(const QString &key, const QString &message, std::exception_ptr error);

    QString m_username, m_firstname, m_lastname, m_phoneRegion = QStringLiteral("US"), m_phone;
    QString m_email, m_confirmEmail, m_password, m_confirmPassword;
    bool m_showPassword = false;
    bool m_busy = false;
    bool m_submitted = false;
    QSet<int> m_touched;
    QVariantMap m_fieldErrors;
};
