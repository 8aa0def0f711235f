#pragma once
// Awaiting the next emission of a Qt signal. QCoro's own signal awaiter can touch freed
// memory when the signal fires twice before the waiting coroutine resumes; this one
// disconnects on the first emission and resumes from the event loop.
//
//     co_await platform::nextSignal(client, &ChatClient::currentUserChanged);
//
// It also resumes when the sender is destroyed, so callers re-check what they hold.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace platform {

template <typename Sender, typename Signal>
class SignalAwaiter {
public:
    SignalAwaiter(Sender *sender, Signal signal) : m_sender(sender), m_signal(signal) {}

    bool await_ready() const { return !m_sender; }
    void await_suspend(std::coroutine_handle<> handle) {
        // One shared state: whichever of "emitted" and "destroyed" comes first resumes.
        auto state = std::make_shared<State>();
        state->handle = handle;
        auto resumeOnce = [state] {
            QObject::disconnect(state->emitted);
            QObject::disconnect(state->destroyed);
            if (state->done)
                return;
            state->done = true;
            QTimer::singleShot(0, [handle = state->handle] { handle.resume(); });
        };
        state->emitted = QObject::connect(m_sender, m_signal, m_sender, [resumeOnce](auto &&...) { resumeOnce(); });
        state->destroyed = QObject::connect(m_sender, &QObject::destroyed, [resumeOnce] { resumeOnce(); });
    }
    void await_resume() const {}

private:
    struct State {
        std::coroutine_handle<> handle;
        QMetaObject::Connection emitted;
        QMetaObject::Connection destroyed;
        bool done = false;
    };
    QPointer<Sender> m_sender;
    Signal m_signal;
};

template <typename Sender, typename Signal>
SignalAwaiter<Sender, Signal> nextSignal(Sender *sender, Signal signal) {
    return SignalAwaiter<Sender, Signal>(sender, signal);
}

}  // namespace platform
