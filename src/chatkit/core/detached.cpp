/*
 * Starts a task without awaiting it, by wrapping it in a coroutine that catches any std::exception
 * and logs it under the given label.
 */
#include "chatkit/core/detached.h"

#include "chatkit/core/log.h"

#include <exception>

namespace chatkit {

namespace {
QCoro::Task<> awaitLogged(QCoro::Task<> task, QString what) {
    try {
        co_await task;
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << what << "failed:" << e.what();
    }
}
}  // namespace

void runDetached(QCoro::Task<> task, QString what) {
    awaitLogged(std::move(task), std::move(what));
}

}  // namespace chatkit
