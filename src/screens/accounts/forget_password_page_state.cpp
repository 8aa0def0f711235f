#include "forget_password_page_state.h"

#include "app_config.h"
#include "auth_service.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "phone_numbers.h"
#include "recovery_page_args.h"

void ForgetPasswordPageState::setPhoneRegion(const QString &region) {
    if (m_region == region || platform::phoneCountry(region).callingCode == 0)
        return;
    m_region = region;
    emit changed();
}

void ForgetPasswordPageState::setPhone(const QString &text) {
    if (m_phone != text) {
        m_phone = text;
        emit changed();
    }
}

QString ForgetPasswordPageState::phoneError() const {
    return platform::isValidPhone(m_region, m_phone) ? QString() : QStringLiteral("Invalid phone number");
}

QString ForgetPasswordPageState::internationalPhone() const {
    return platform::phoneE164(m_region, m_phone);
}

void ForgetPasswordPageState::sendCode() {
    platform::runDetached(doSendCode());
}

QCoro::Task<> ForgetPasswordPageState::doSendCode() {
    if (!phoneError().isEmpty())
        co_return;  // the field says why
    QPointer<ForgetPasswordPageState> self(this);
    const QString phone = internationalPhone();
    co_await runLocked(QStringLiteral("  Sending Verification Code..."), [self, phone]() -> QCoro::Task<> {
        account::AuthService auth(self->scope()->config().accountServer);
        const account::ForgetPasswordResponse answer = co_await auth.sendSMS(phone);
        if (!self)
            co_return;
        self->scope()->dialogs()->hideSnackBar();
        if (!answer.success) {
            co_await self->alert(answer.message);
            co_return;
        }
        if (PageRoute *route = self->route())
            route->navigator()->replaceNamed(QStringLiteral("/verify_phone"),
                                             QVariant::fromValue(VerifyPhonePageArgs{answer.sid, phone}));
    });
}
