#pragma once
// A debounced call: debounce() runs the function once the calls have paused for the
// delay. Proxies keep their pending timers in one program-wide table, each under its own
// key (the text of its identity); a proxy that is destroyed cancels its pending call.

#include <QString>

#include <functional>

class FunctionProxy {
public:
    FunctionProxy(std::function<void()> function, int delayMs);
    ~FunctionProxy();
    FunctionProxy(const FunctionProxy &) = delete;
    FunctionProxy &operator=(const FunctionProxy &) = delete;

    void debounce();
    // Runs a pending call now instead of at the end of its wait; nothing when none waits.
    void flush();
    bool isPending() const;
    QString key() const { return m_key; }

private:
    std::function<void()> m_function;
    int m_delayMs;
    QString m_key;
};
