#include "dialogs.h"
#include "signal_awaiter.h"


#include <QPointer>

QCoro::Task<bool> Dialogs::ask(Request request) {
    request.id = m_nextId++;
    QPointer<Dialogs> self(this);
    // Listen before asking: a view (or test) may answer at once.
    bool accepted = false;
    bool done = false;
    auto connection = connect(this, &Dialogs::answered, this, [&, id = request.id](int answeredId, bool yes) {
        if (answeredId == id) {
            accepted = yes;
            done = true;
        }
    });
    emit requested(request.id, request.kind, request.title, request.text, request.acceptText, request.cancelText);
    while (!done && self)
        co_await platform::nextSignal(this, &Dialogs::answered);
    if (self)
        disconnect(connection);
    co_return accepted;
}

// Each request is named before it is passed: g++ 12 destroys a braced temporary that is
// passed by value to a coroutine twice, which releases its strings once too often.

QCoro::Task<bool> Dialogs::confirm(QString title, QString question, QString acceptText, QString cancelText) {
    Request request{0, Kind::Confirmation, title, question, acceptText, cancelText};
    co_return co_await ask(std::move(request));
}

QCoro::Task<bool> Dialogs::confirmDialog(QString title, QString question, QString acceptText, QString cancelText) {
    Request request{0, Kind::ConfirmationDialog, title, question, acceptText, cancelText};
    co_return co_await ask(std::move(request));
}

QCoro::Task<> Dialogs::inform(QString title, QString details, QString buttonText) {
    Request request{0, Kind::Information, title, details, buttonText, {}};
    co_await ask(std::move(request));
}

QCoro::Task<> Dialogs::alert(QString title, QString message, QString buttonText) {
    Request request{0, Kind::Alert, title, message, buttonText, {}};
    co_await ask(std::move(request));
}

void Dialogs::showProgress() {
    if (!m_progress) {
        m_progress = true;
        emit progressVisibleChanged();
    }
}

void Dialogs::hideProgress() {
    if (m_progress) {
        m_progress = false;
        emit progressVisibleChanged();
    }
}

void Dialogs::showSnackBar(const QString &text, int seconds, bool spinner) {
    emit snackBarRequested(text, seconds, spinner);
}

void Dialogs::hideSnackBar() {
    emit snackBarHidden();
}

void Dialogs::answer(int id, bool accepted) {
    emit answered(id, accepted);
}
