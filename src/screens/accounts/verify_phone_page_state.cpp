#include "verify_phone_page_state.h"

#include "app_config.h"
#include "auth_service.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "recovery_page_args.h"

void VerifyPhonePageState::setCode(const QString &text) {
    if (m_code != text) {
        m_code = text;
        emit changed();
    }
}

void VerifyPhonePageState::verify() {
    platform::runDetached(doVerify());
}

QCoro::Task<> VerifyPhonePageState::doVerify() {
    if (!route())
        co_return;
    const auto args = route()->arguments().value<VerifyPhonePageArgs>();
    QPointer<VerifyPhonePageState> self(this);
    const QString code = m_code;
    co_await runLocked(QStringLiteral("   Verifing the Code..."), [self, args, code]() -> QCoro::Task<> {
        account::AuthService auth(self->scope()->config().accountServer);
        const account::VerifyCodeResponse answer = co_await auth.verifyCode(args.sid, args.phone, code);
        if (!self)
            co_return;
        self->scope()->dialogs()->hideSnackBar();
        if (!answer.success || !answer.token) {
            co_await self->alert(answer.message);  // the typed code stays for another try
            co_return;
        }
        if (PageRoute *route = self->route())
            route->navigator()->replaceNamed(
                QStringLiteral("/reset_password"),
                QVariant::fromValue(ResetPasswordPageArgs{*answer.token, QStringLiteral("/login_page")}));
    });
}
