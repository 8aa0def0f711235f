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
    if (busy() || !route())
        co_return;
    m_submitted = true;
    emit changed();
    if (account::passwordValidator(m_new) || account::confirmPasswordValidator(m_confirm, m_new)) {
        scope()->dialogs()->showSnackBar(QStringLiteral("  Invalid Password"), 3);
        co_return;
    }
    const auto args = route()->arguments().value<ResetPasswordPageArgs>();
    QPointer<ResetPasswordPageState> self(this);
    const QString password = m_new.trimmed();
    co_await runLocked(QStringLiteral("  Resetting Password..."), [self, args, password]() -> QCoro::Task<> {
        account::AuthService auth(self->scope()->config().accountServer);
        const account::UpdatePasswordResponse answer = co_await auth.updatePW(args.token, password);
        if (!self)
            co_return;
        Dialogs *dialogs = self->scope()->dialogs();
        dialogs->hideSnackBar();
        if (!answer.success) {
            co_await self->alert(answer.message.value_or(self->scope()->texts().somethingWentWrongErrorMessage()));
            co_return;
        }
        dialogs->showSnackBar(QStringLiteral("  Reset Successfully! ..."), 3);
        co_await QCoro::sleepFor(std::chrono::seconds(3));
        if (self && self->route())
            self->route()->navigator()->popUntil(args.returnRoute);
    });
}
