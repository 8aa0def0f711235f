/*
 * Holds the phone form of the recovery page and sends the code request. The setters emit changed
 * only on a real change, and validity and the international form are computed from region and
 * number on demand. doSendCode runs detached: it checks the number, takes the request slot, and
 * after the answer shows a failure or moves on.
 */
#include "forget_password_page_state.h"

#include "app_config.h"
#include "auth_service.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "phone_numbers.h"
#include "recovery_page_args.h"

void ForgetPasswordPageState::setPhoneRegion(const QString &region) {
    // A region for which phoneCountry gives calling code 0 is refused, and the old region is kept.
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
    const QString phone = internationalPhone();
    // Nothing is sent when beginRequest refuses.
    if (!beginRequest(QStringLiteral("  Sending Verification Code...")))
        co_return;
    QPointer<ForgetPasswordPageState> self(this);
    std::optional<account::ForgetPasswordResponse> answer;
    std::exception_ptr failure;
    try {
        account::AuthService auth(scope()->config().accountServer);
        answer = co_await auth.sendSMS(phone);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the page went away during the request, nothing more is done, not even endRequest.
    if (!self)
        co_return;
    endRequest();
    // With no thrown failure, answer is set. A refusal shows the server's message. A success
    // replaces this page with the verify page, passing sid and the international number.
    if (failure)
        co_await alertFailure(failure);
    else if (!answer->success)
        co_await alert(answer->message);
    else if (PageRoute *route = this->route())
        route->navigator()->replaceNamed(QStringLiteral("/verify_phone"),
                                         QVariant::fromValue(VerifyPhonePageArgs{answer->sid, phone}));
}
