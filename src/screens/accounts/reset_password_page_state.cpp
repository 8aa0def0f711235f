/*
 * Checks the new password and its confirmation, then sends the new password with the token from
 * the route arguments. After a success it waits three seconds and then closes pages up to the
 * return route. Each field shows its error once touched or after a press, and the request lock
 * comes from RecoveryPageState.
 */
#include "reset_password_page_state.h"

#include "app_config.h"
#include "app_localizations.h"
#include "auth_service.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"
#include "recovery_page_args.h"
#include "validators.h"

#include <QCoroTimer>

#include <chrono>

namespace {
// Keys for m_touched, which stores them as int.
enum Field { New, Confirm };
}

void ResetPasswordPageState::setNewPassword(const QString &text) {
    if (m_new != text) {
        m_new = text;
        m_touched.insert(New);
        emit changed();
    }
}

void ResetPasswordPageState::setConfirmPassword(const QString &text) {
    if (m_confirm != text) {
        m_confirm = text;
        m_touched.insert(Confirm);
        emit changed();
    }
}

QString ResetPasswordPageState::newPasswordError() const {
    // Before any typing in this field or any press, the field shows no error.
    if (!m_submitted && !m_touched.contains(New))
        return {};
    return account::passwordValidator(m_new).value_or(QString());
}

QString ResetPasswordPageState::confirmPasswordError() const {
    if (!m_submitted && !m_touched.contains(Confirm))
        return {};
    return account::confirmPasswordValidator(m_confirm, m_new).value_or(QString());
}

void ResetPasswordPageState::toggleShowPassword() {
    m_showPassword = !m_showPassword;
    emit changed();
}

void ResetPasswordPageState::reset() {
    platform::runDetached(doReset());
}

QCoro::Task<> ResetPasswordPageState::doReset() {
    // m_done blocks a second reset after a success; without a route there are no arguments to
    // read.
    if (busy() || m_done || !route())
        co_return;
    m_submitted = true;
    emit changed();
    // An invalid pair only shows a snack bar; the field errors are already visible because
    // m_submitted is set.
    if (account::passwordValidator(m_new) || account::confirmPasswordValidator(m_confirm, m_new)) {
        scope()->dialogs()->showSnackBar(QStringLiteral("  Invalid Password"), 3);
        co_return;
    }
    const auto args = route()->arguments().value<ResetPasswordPageArgs>();
    if (!beginRequest(QStringLiteral("  Resetting Password...")))
        co_return;
    QPointer<ResetPasswordPageState> self(this);
    Dialogs *dialogs = scope()->dialogs();
    std::optional<account::UpdatePasswordResponse> answer;
    std::exception_ptr failure;
    try {
        account::AuthService auth(scope()->config().accountServer);
        // The new password is sent trimmed, so leading and trailing spaces are not part of it,
        // although the validators saw the untrimmed text.
        answer = co_await auth.updatePW(args.token, m_new.trimmed());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The page unlocks before any alert, whether the request failed, was refused or succeeded.
    endRequest();
    if (failure) {
        co_await alertFailure(failure);
        co_return;
    }
    if (!answer->success) {
        co_await alert(answer->message.value_or(scope()->texts().somethingWentWrongErrorMessage()));
        co_return;
    }
    m_done = true;  // the page stays, without a second reset, until it closes
    dialogs->showSnackBar(QStringLiteral("  Reset Successfully! ..."), 3);
    // The wait matches the snack bar's 3 seconds; self is checked again because the page may close
    // during the wait.
    co_await QCoro::sleepFor(std::chrono::seconds(3));
    if (self && route())
        route()->navigator()->popUntil(args.returnRoute);
}
