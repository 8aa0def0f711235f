#include "recovery_page_state.h"

#include "account_errors.h"
#include "app_localizations.h"
#include "dialogs/dialogs.h"

#include <QPointer>

QCoro::Task<> RecoveryPageState::alert(QString message) {
    co_await scope()->dialogs()->alert(QStringLiteral("Info"), message, scope()->texts().ok());
}

QCoro::Task<> RecoveryPageState::runLocked(QString progress, std::function<QCoro::Task<>()> request) {
    if (m_busy)
        co_return;
    QPointer<RecoveryPageState> self(this);
    Dialogs *dialogs = scope()->dialogs();
    m_busy = true;
    emit busyChanged();
    dialogs->showSnackBar(progress, 10, true);
    std::exception_ptr failure;
    try {
        co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    emit busyChanged();
    if (failure) {
        dialogs->hideSnackBar();
        co_await alert(account::answerMessage(failure).value_or(scope()->texts().errorConnecting()));
    }
}
