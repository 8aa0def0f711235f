/*
 * Holds the typed SMS code and, on verify, sends it to the account server along with the session
 * id and phone number from the route's arguments. A thrown error or a rejected answer raises an
 * alert. Success replaces this page with the password-reset page, passing it the returned token.
 * The request runs detached and returns at once when there is no route or beginRequest refuses it.
 */
#include "verify_phone_page_state.h"

#include "app_config.h"
#include "auth_service.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "recovery_page_args.h"

void VerifyPhonePageState::setCode(const QString &text) {
    // Emits only on a real change, so a binding that writes the same text back does not signal
    // again.
    if (m_code != text) {
        m_code = text;
        emit changed();
    }
}

void VerifyPhonePageState::verify() {
    platform::runDetached(doVerify());
}

QCoro::Task<> VerifyPhonePageState::doVerify() {
    if (!route() || !beginRequest(QStringLiteral("   Verifing the Code...")))
        co_return;
    const auto args = route()->arguments().value<VerifyPhonePageArgs>();
    // The coroutine can outlive the page; self is checked after the await before any member is
    // touched.
    QPointer<VerifyPhonePageState> self(this);
    std::optional<account::VerifyCodeResponse> answer;
    std::exception_ptr failure;
    try {
        account::AuthService auth(scope()->config().accountServer);
        answer = co_await auth.verifyCode(args.sid, args.phone, m_code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The request is ended before any alert is awaited, so it does not stay open while the dialog
    // shows.
    endRequest();
    if (failure)
        co_await alertFailure(failure);
    else if (!answer->success || !answer->token)
        co_await alert(answer->message);  // the typed code stays for another try
    else if (PageRoute *route = this->route())
        route->navigator()->replaceNamed(
            QStringLiteral("/reset_password"),
            QVariant::fromValue(ResetPasswordPageArgs{*answer->token, QStringLiteral("/login_page")}));
}
