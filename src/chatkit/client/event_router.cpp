/*
 * Decodes a raw frame and hands its event to handleEvent, which keeps one order: a health check's
 * connection id goes to the API, then the client state sees the event, then the channel's state
 * and the offline writer, then the bus listeners, and last the client's eventReceived signal.
 */
#include "chatkit/client/event_router.h"

#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/transport/api_client.h"

namespace chatkit {

EventRouter::EventRouter(ClientContext &context) : m_context(context) {
    m_listeners.setLog(&m_context.client.log());
}

void EventRouter::handleFrame(const QByteArray &frame) {
    SocketFrame decoded;
    try {
        decoded = m_context.decoder.frame(frame);
    } catch (const ChatError &e) {
        qCWarning(m_context.client.log()) << "dropped a malformed socket frame:" << e.message();
        return;
    }
    // A frame carrying an error is logged with its code (0 when absent) and none of its event is
    // handled.
    if (decoded.error) {
        qCWarning(m_context.client.log()) << "the socket reported an error:" << decoded.error->code.value_or(0)
                                          << decoded.error->message;
        return;
    }
    if (decoded.event && !decoded.event->type.isEmpty())
        handleEvent(*decoded.event);
}

void EventRouter::handleEvent(const Event &event) {
    ChatClient &client = m_context.client;
    if (event.type == EventType::HealthCheck && !event.connectionId.isEmpty() && client.isConnected())
        m_context.api.setConnectionId(event.connectionId);
    // The client state runs first, so channel states and listeners already see the updated current
    // user and unread totals.
    client.state()->handleEvent(event);
    routeToChannel(event);
    m_listeners.publish(event);
    emit client.eventReceived(event);
}

void EventRouter::routeToChannel(const Event &event) {
    if (!event.hasChannel())
        return;
    ChannelState *state = m_context.channels.state(event.cid);
    // A channel not held in the registry gets no state update, but the offline writer still
    // receives the event, with a null state.
    if (state)
        state->handleEvent(event);
    if (OfflineWriter *writer = m_context.offline.writer())
        writer->event(event, state);
    const QString &t = event.type;
    // A removed member counts only when it is the current user; others' removals just reach the
    // channel state.
    const bool removedMe = t == EventType::NotificationRemovedFromChannel && event.member &&
                           event.member->id() == m_context.client.currentUserId();
    if (t == EventType::ChannelDeleted || t == EventType::NotificationChannelDeleted || removedMe)
        emit m_context.client.channelRemoved(event.cid);
}

}  // namespace chatkit
