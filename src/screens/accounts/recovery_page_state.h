#pragma once
// What the password-recovery pages share: one request at a time (a second press while one
// runs sends nothing, so a second SMS cannot void the code being typed), progress in a
// snack bar, and refusals in the "Info" alert. A failure without an answer, or with one
// that does not decode, shows the answer's "message" when it has one, else the
// connection-error text.

#include "screen_state.h"

#include <QCoroTask>

#include <exception>

class RecoveryPageState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    using ScreenState::ScreenState;
    bool busy() const { return m_busy; }

signals:
    void busyChanged();

protected:
    // Locks the page and shows `progress` for 10 s; false (and nothing shown) while a
    // request already runs.
    bool beginRequest(const QString &progress);
    // Unlocks the page and hides the progress.
    void endRequest();
    // The "Info" alert with the failure's message, or the connection-error text.
    QCoro::Task<> alertFailure(std::exception_ptr failure);
    QCoro::Task<> alert(QString message);

private:
    bool m_busy = false;
};
