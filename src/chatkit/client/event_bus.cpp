/*
 * Keeps listeners as entries with rising ids. on hands back a move-only Subscription that removes
 * its entry by id when cancelled, reassigned or destroyed, and publish calls the matching handlers
 * in subscription order. A Subscription holds the bus through a QPointer, so it does nothing once
 * the bus is gone.
 */
#include "chatkit/client/event_bus.h"

#include "chatkit/core/log.h"

#include <exception>

namespace chatkit {

Subscription::Subscription(EventBus *bus, quint64 id) : m_bus(bus), m_id(id) {}

Subscription::Subscription(Subscription &&other) noexcept : m_bus(other.m_bus), m_id(other.m_id) {
    other.m_bus = nullptr;
    other.m_id = 0;
}

// Moving onto a live subscription first cancels the listener it held; self-assignment is skipped
// so it does not cancel itself.
Subscription &Subscription::operator=(Subscription &&other) noexcept {
    if (this != &other) {
        cancel();
        m_bus = other.m_bus;
        m_id = other.m_id;
        other.m_bus = nullptr;
        other.m_id = 0;
    }
    return *this;
}

Subscription::~Subscription() {
    cancel();
}

void Subscription::cancel() {
    if (m_bus)
        m_bus->remove(m_id);
    // Cleared even with no bus, so a second cancel or the destructor after cancel does nothing.
    m_bus = nullptr;
    m_id = 0;
}

bool Subscription::isActive() const {
    return m_bus && m_bus->has(m_id);
}

Subscription EventBus::on(const QStringList &types, EventHandler handler) {
    // Ids start at 1 and only grow, so 0 never names an entry and a removed id is not reused.
    const quint64 id = m_nextId++;
    m_entries.push_back({id, types, std::move(handler)});
    return Subscription(this, id);
}

void EventBus::publish(const Event &event) {
    if (m_entries.empty())
        return;
    // Copy the ids first: a handler may subscribe or cancel while we walk.
    std::vector<quint64> ids;
    ids.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        if (e.types.isEmpty() || e.types.contains(event.type))
            ids.push_back(e.id);
    for (quint64 id : ids) {
        // Looked up again for each id: a listener cancelled by an earlier handler in this publish
        // is skipped, and one added during it does not get this event.
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; });
        if (it == m_entries.end())
            continue;
        // The handler is copied because it may cancel itself, erasing the entry and the function
        // it is running from.
        const EventHandler handler = it->handler;
        try {
            handler(event);
        } catch (const std::exception &e) {
            qCWarning(*m_log) << "a listener of" << event.type << "failed:" << e.what();
        }
    }
}

bool EventBus::has(quint64 id) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; });
}

void EventBus::remove(quint64 id) {
    std::erase_if(m_entries, [id](const Entry &e) { return e.id == id; });
}

void EventBus::clear() {
    m_entries.clear();
}

}  // namespace chatkit
