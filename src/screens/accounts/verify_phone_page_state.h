#pragma once
// "/verify_phone": checks the SMS code and, with the token the server gives for it, goes
// on to "/reset_password" in this page's place (returning to the login page afterwards).

#include "recovery_page_state.h"

class VerifyPhonePageState : public RecoveryPageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
public:
    using RecoveryPageState::RecoveryPageState;

    QString code() const { return m_code; }
    void setCode(const QString &text);

    Q_INVOKABLE void verify();
    QCoro::Task<> doVerify();

signals:
    void changed();

private:
    QString m_code;
};
