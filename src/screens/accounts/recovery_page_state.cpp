/*
 * Implements the shared request lock and the "Info" alerts for the recovery pages. Each
 * beginRequest that returned true needs a matching endRequest, because only endRequest clears busy
 * and hides the snack bar.
 */
#include "recovery_page_state.h"

#include "account_errors.h"
#include "app_localizations.h"
#include "dialogs/dialogs.h"

bool RecoveryPageState::beginRequest(const QString &progress) {
    if (m_busy)
        return false;
    m_busy = true;
    emit busyChanged();
    scope()->dialogs()->showSnackBar(progress, 10, true);
    return true;
}

void RecoveryPageState::endRequest() {
    scope()->dialogs()->hideSnackBar();
    m_busy = false;
    emit busyChanged();
}

QCoro::Task<> RecoveryPageState::alert(QString message) {
    co_await scope()->dialogs()->alert(QStringLiteral("Info"), message, scope()->texts().ok());
}

// Falls back to the connection-error text when no message is found.
QCoro::Task<> RecoveryPageState::alertFailure(std::exception_ptr failure) {
    co_await alert(account::answerMessage(failure).value_or(scope()->texts().errorConnecting()));
}
