#pragma once
// A value channel that replays: it holds the latest published value or failure; a new
// listener receives that at once and then every later one. Nothing is delivered before
// the first publication.

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <variant>

// The signal half (a template cannot declare signals).
class ReplayingChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A new value or failure was published.
    void published();
};

template <typename T>
class ReplayingValue : public ReplayingChannel {
public:
    using ValueHandler = std::function<void(const T &)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    using ReplayingChannel::ReplayingChannel;

    void publish(T value) {
        m_latest = std::move(value);
        emit published();
    }
    void fail(std::exception_ptr error) {
        m_latest = std::move(error);
        emit published();
    }

    bool hasResult() const { return !std::holds_alternative<std::monostate>(m_latest); }
    const T *value() const { return std::get_if<T>(&m_latest); }
    std::exception_ptr error() const {
        const auto *e = std::get_if<std::exception_ptr>(&m_latest);
        return e ? *e : nullptr;
    }

    // Delivers the latest result now (when there is one) and every later one, for as long
    // as `context` lives or until the returned connection is broken.
    QMetaObject::Connection listen(QObject *context, ValueHandler onValue, ErrorHandler onError = {}) {
        auto deliver = [this, onValue = std::move(onValue), onError = std::move(onError)] {
            if (const T *v = value())
                onValue(*v);
            else if (auto e = error(); e && onError)
                onError(e);
        };
        deliver();
        return connect(this, &ReplayingChannel::published, context, deliver);
    }

    // The latest result at once, else the next one published: its value, or its failure
    // rethrown.
    QCoro::Task<T> next() {
        QPointer<ReplayingChannel> self(this);
        if (!hasResult())
            co_await qCoro(this, &ReplayingChannel::published);
        if (!self)
            throw std::runtime_error("the channel was destroyed");
        if (auto e = error())
            std::rethrow_exception(e);
        co_return *value();
    }

private:
    std::variant<std::monostate, T, std::exception_ptr> m_latest;
};
