/*
 * Debounces a function. Each debounce() replaces the proxy's timer in a process-wide table keyed
 * by the proxy's address. When the timer fires, it removes its own entry and runs a copy of the
 * function; flush() or destruction removes the entry early. The timers need a running Qt event
 * loop on the calling thread.
 */
#include "util/function_proxy.h"

#include <QHash>
#include <QTimer>

namespace {
QHash<QString, QTimer *> &pendingTimers() {
    static QHash<QString, QTimer *> timers;
    return timers;
}

void cancel(const QString &key) {
    // deleteLater defers freeing because cancel also runs from inside that same timer's timeout
    // handler.
    if (QTimer *timer = pendingTimers().take(key)) {
        timer->stop();
        timer->deleteLater();
    }
}
}  // namespace

FunctionProxy::FunctionProxy(std::function<void()> function, int delayMs)
    : m_function(std::move(function)), m_delayMs(delayMs),
      m_key(QString::number(reinterpret_cast<quintptr>(this), 16)) {}

FunctionProxy::~FunctionProxy() {
    cancel(m_key);
}

void FunctionProxy::debounce() {
    cancel(m_key);
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const QString key = m_key;
    // The lambda holds copies of the key and the function, not the proxy itself.
    const std::function<void()> function = m_function;
    QObject::connect(timer, &QTimer::timeout, [key, function] {
        cancel(key);
        if (function)
            function();
    });
    pendingTimers().insert(key, timer);
    timer->start(m_delayMs);
}

void FunctionProxy::flush() {
    // With nothing waiting, the function is not run; flush never starts a call on its own.
    if (!isPending())
        return;
    cancel(m_key);
    if (m_function)
        m_function();
}

bool FunctionProxy::isPending() const {
    return pendingTimers().contains(m_key);
}
