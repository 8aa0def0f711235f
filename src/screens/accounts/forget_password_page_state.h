#pragma once
// "/forget_password": asks the account server to send a 6-digit code by SMS to the phone
// number the member signed up with, then goes on to "/verify_phone" in this page's place.

#include "recovery_page_state.h"

class ForgetPasswordPageState : public RecoveryPageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phoneRegion READ phoneRegion WRITE setPhoneRegion NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
public:
    using RecoveryPageState::RecoveryPageState;

    QString phoneRegion() const { return m_region; }
    void setPhoneRegion(const QString &region);
    // The number as typed; phoneError says when it is no number of the country.
    QString phone() const { return m_phone; }
    void setPhone(const QString &text);
    QString phoneError() const;
    // The number in international form, empty when none is typed.
    QString internationalPhone() const;

    Q_INVOKABLE void sendCode();
    QCoro::Task<> doSendCode();

signals:
    void changed();

private:
    QString m_region = QStringLiteral("US");
    QString m_phone;
};
