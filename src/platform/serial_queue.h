#pragma once
// Runs asynchronous operations one after another in the order they asked: each awaits
// its turn and holds it until its Turn goes out of scope.

#include <coroutine>
#include <deque>
#include <memory>

namespace platform {

class SerialQueue {
    struct State {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    class Turn {
    public:
        explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Turn(Turn &&other) noexcept = default;
        Turn(const Turn &) = delete;
        ~Turn() { release(); }

    private:
        void release() {
            if (!m_state)
                return;
            auto state = std::move(m_state);
            if (state->waiting.empty()) {
                state->busy = false;
                return;
            }
            auto next = state->waiting.front();
            state->waiting.pop_front();
            next.resume();  // the next operation takes over the turn
        }
        std::shared_ptr<State> m_state;
    };

    // Awaitable: resumes the caller when it is its turn, giving the Turn.
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            if (state->busy)
                return false;
            state->busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
        Turn await_resume() { return Turn(state); }
    };
    Awaiter next() { return Awaiter{m_state}; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace platform
