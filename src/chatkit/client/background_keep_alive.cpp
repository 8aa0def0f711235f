/*
 * Pauses the client's connection when a single-shot timer runs out after the application becomes
 * hidden or suspended, and resumes it on any other state. The client is held by a guarded pointer,
 * so once the client is destroyed both steps do nothing.
 */
#include "background_keep_alive.h"

#include "chat_client.h"

namespace chatkit {

BackgroundKeepAlive::BackgroundKeepAlive(ChatClient *client, std::chrono::milliseconds keepAlive, QObject *parent)
    : QObject(parent), m_client(client) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(keepAlive);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_client)
            m_client->pauseConnection();
    });
}

void BackgroundKeepAlive::setApplicationState(Qt::ApplicationState state) {
    const bool away = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    if (away) {
        // A repeated away state does not restart the countdown, and a connection that is already
        // paused is not counted down again.
        if (!m_timer.isActive() && m_client && !m_client->connectionPaused())
            m_timer.start();
        return;
    }
    // Active and inactive both count as back: the countdown stops and resumeConnection is called
    // whether or not the connection was paused.
    m_timer.stop();
    if (m_client)
        m_client->resumeConnection();
}

}  // namespace chatkit
