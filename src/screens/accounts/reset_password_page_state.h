#pragma once
// "/reset_password": sets a new password with the token in its arguments (from the SMS
// recovery, or the member's own account token from the profile page), then closes pages
// until the arguments' return route is on top.

#include "recovery_page_state.h"

#include <QSet>

class ResetPasswordPageState : public RecoveryPageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY changed)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY changed)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY changed)
public:
    using RecoveryPageState::RecoveryPageState;

    QString newPassword() const { return m_new; }
    void setNewPassword(const QString &text);
    QString confirmPassword() const { return m_confirm; }
    void setConfirmPassword(const QString &text);
    bool showPassword() const { return m_showPassword; }
    // Each field's check, once the member typed in it or pressed the button.
    QString newPasswordError() const;
    QString confirmPasswordError() const;

    Q_INVOKABLE void toggleShowPassword();
    Q_INVOKABLE void reset();
    QCoro::Task<> doReset();

signals:
    void changed();

private:
    QString m_new, m_confirm;
    bool m_showPassword = false;
    bool m_submitted = false;
    bool m_done = false;
    QSet<int> m_touched;
};
