#pragma once
// Where a client's events go: the socket's frames are decoded here, and every event (from
// the socket or made locally) reaches the client's state, then the state of its channel
// and the offline store, then the client's listeners.

#include "chatkit/client/event_bus.h"
#include "chatkit/models/event.h"

#include <QByteArray>

namespace chatkit {

class ClientContext;

class EventRouter {
public:
    explicit EventRouter(ClientContext &context);

    // Handles one raw socket frame; a malformed one is logged and dropped.
    void handleFrame(const QByteArray &frame);
    void handleEvent(const Event &event);

    // Listens to events of the given types (all of them when empty).
    [[nodiscard]] Subscription on(const QStringList &types, EventHandler handler) {
        return m_listeners.on(types, std::move(handler));
    }
    // Drops every listener.
    void clear() { m_listeners.clear(); }

private:
    void routeToChannel(const Event &event);

    ClientContext &m_context;
    EventBus m_listeners;
};

}  // namespace chatkit
