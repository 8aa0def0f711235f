#pragma once
// What the password-recovery pages share: one request at a time (a second press while one
// runs sends nothing, so a second SMS cannot void the code being typed), progress in a
// snack bar, and refusals in the "Info" alert. A failure without an answer, or with one
// that does not decode, shows the answer's "message" when it has one, else the
// connection-error text.

#include "screen_state.h"

#include <QCoroTask>

#include <exception>
#include <functional>

class RecoveryPageState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    using ScreenState::ScreenState;
    bool busy() const { return m_busy; }

signals:
    void busyChanged();

protected:
    // Shows `progress` for 10 s while `request` runs, unless one already runs; `request`
    // returns normally when the answer arrived and raises when none usable did.
    QCoro::Task<> runLocked(QString progress, std::function<QCoro::Task<>()> request);
    QCoro::Task<> alert(QString message);

private:
    bool m_busy = false;
};
