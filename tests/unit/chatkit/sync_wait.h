#pragma once
// Runs a task to its end in a nested event loop and hands back its result or rethrows its
// failure (QCoro::waitFor of this QCoro version never returns when the task throws after
// suspending). A test that waits longer than `timeoutMs` fails with an exception.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace testing {

namespace detail {
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                      QEventLoop &loop) {
    try {
        result = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> runInto(QCoro::Task<> &task, std::exception_ptr &error, bool &done, QEventLoop &loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void runLoop(QEventLoop &loop, bool &done, int timeoutMs) {
    if (done)
        return;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    if (!done)
        throw std::runtime_error("the task did not finish in time");
}
}  // namespace detail

template <typename T>
T syncWait(QCoro::Task<T> task, int timeoutMs = 60000) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    auto runner = detail::runInto(task, result, error, done, loop);
    detail::runLoop(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void syncWait(QCoro::Task<> task, int timeoutMs = 60000) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto runner = detail::runInto(task, error, done, loop);
    detail::runLoop(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

}  // namespace testing
