#pragma once
// Listeners of events by type. A Subscription ends its listening when cancelled or
// destroyed; a listener that throws is logged and stays subscribed.

#include "chatkit/core/log.h"
#include "chatkit/models/event.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace chatkit {

using EventHandler = std::function<void(const Event &)>;

class EventBus;

class Subscription {
public:
    Subscription() = default;
    Subscription(EventBus *bus, quint64 id);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    void cancel();
    bool isActive() const;

private:
    QPointer<EventBus> m_bus;
    quint64 m_id = 0;
};

class EventBus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The category failing listeners are logged to (the kit's shared one until set).
    void setLog(const QLoggingCategory *log) { m_log = log; }

    // Empty `types`: every event.
    [[nodiscard]] Subscription on(const QStringList &types, EventHandler handler);
    void publish(const Event &event);
    bool has(quint64 id) const;
    void remove(quint64 id);
    void clear();

private:
    struct Entry {
        quint64 id;
        QStringList types;
        EventHandler handler;
    };
    std::vector<Entry> m_entries;
    quint64 m_nextId = 1;
    const QLoggingCategory *m_log = &lcChat();
};

}  // namespace chatkit
